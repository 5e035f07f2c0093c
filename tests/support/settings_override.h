#pragma once
// Points the client's installation settings at a file of the test's own (PELORN_SETTINGS) and
// has the process take its addresses in, as a running client does after its services moved.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/app/settings.h"

// lines: keys of the "Settings" section, one "key=value\n" each.
inline void UseSettingsFile(const std::filesystem::path& file, const std::string& lines) {
  std::ofstream(file, std::ios::trunc) << "[Settings]\n" << lines;
  setenv("PELORN_SETTINGS", file.c_str(), 1);
  ReloadAppSettings();
}
