// INI files: config.ini, the settings file and the registry hives.
#include <cstdint>
#include <string_view>

#include "kit/win/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const IniContent content = ParseIniText(std::string_view(reinterpret_cast<const char*>(data), size));
  // Every entry read is found again by its own names.
  for (const IniEntry& entry : content.entries)
    if (!content.Find(entry.section, entry.key)) __builtin_trap();
  return 0;
}
