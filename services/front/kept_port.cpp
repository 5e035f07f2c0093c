/*
 * Stores a port number as a line of text and draws random candidates when none is stored.
 * ReadKeptPort turns whatever is not a plain port number into 0, so callers have one value to
 * test.
 */
#include "services/front/kept_port.h"

#include <charconv>
#include <fstream>
#include <random>
#include <string>

#include "services/store/file_io.h"

namespace {
constexpr char kPortFile[] = "port";
// Below the registered services most systems run; Linux hands out 32768 and up by default.
constexpr int kLowestFirstPort = 20000;

int FirstOutgoingPort() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 32768;
  // If the file cannot be opened, first stays 32768; text that is no number sets it to 0, which
  // yields no candidates.
  range >> first;
  return first;
}
}  // namespace

int ReadKeptPort(const std::filesystem::path& dataFolder) {
  const std::optional<std::string> text = ReadWholeFile(dataFolder / kPortFile);
  if (!text) return 0;
  int port = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
  // Only the end of the text or a line feed may follow the digits: "20123\n" gives 20123, "20123x"
  // gives 0.
  const bool whole = end == text->data() + text->size() || *end == '\n';
  return error == std::errc() && whole && port > 0 && port <= 65535 ? port : 0;
}

void KeepPort(const std::filesystem::path& dataFolder, int port) {
  WriteFileAtomically(dataFolder / kPortFile, std::to_string(port) + "\n", 0644);
}

std::vector<int> FirstPortCandidates(std::size_t count) {
  const int end = FirstOutgoingPort();
  std::vector<int> ports;
  if (end - kLowestFirstPort < 1000) return ports;
  std::mt19937 random{std::random_device{}()};
  // Draws are independent, so a port can appear twice.
  std::uniform_int_distribution<int> pick(kLowestFirstPort, end - 1);
  while (ports.size() < count) ports.push_back(pick(random));
  return ports;
}
