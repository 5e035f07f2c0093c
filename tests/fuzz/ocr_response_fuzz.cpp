// The recognition service's answers, as the client wraps them.
#include <cstdint>
#include <string>

#include "client/net/ocr_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string wrapper(reinterpret_cast<const char*>(data), size);
  for (int format : {kFormatLines, kFormatRun}) {
    std::string out;
    ParseOcrResponse(format, wrapper, out);
  }
  return 0;
}
