#pragma once
// A private home for the programs a test runs: home/data, home/config and home/run (owner only)
// made, and HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR pointed at them.
#include <filesystem>

void UsePrivateHome(const std::filesystem::path& home);
