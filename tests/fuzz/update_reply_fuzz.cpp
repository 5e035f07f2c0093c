// Replies of the update service and the change logs they carry.
#include <cstdint>

#include "kit/win/encoding.h"
#include "updater/update_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = AnsiToWide(reinterpret_cast<const char*>(data), size);
  UpdateInfo info;
  ParseUpdateReply(text, info);
  UpdateInfo log;
  SplitUpdateLog(text, log);
  return 0;
}
