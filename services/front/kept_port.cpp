#include "services/front/kept_port.h"

#include <charconv>
#include <string>

#include "services/store/file_io.h"

namespace {
constexpr char kPortFile[] = "port";
}  // namespace

int ReadKeptPort(const std::filesystem::path& dataFolder) {
  const std::optional<std::string> text = ReadWholeFile(dataFolder / kPortFile);
  if (!text) return 0;
  int port = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
  const bool whole = end == text->data() + text->size() || *end == '\n';
  return error == std::errc() && whole && port > 0 && port <= 65535 ? port : 0;
}

void KeepPort(const std::filesystem::path& dataFolder, int port) {
  WriteFileAtomically(dataFolder / kPortFile, std::to_string(port) + "\n", 0644);
}
