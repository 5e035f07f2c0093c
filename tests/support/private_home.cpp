/*
 * Gives this process, and the programs that inherit its environment, a home under one folder.
 */
#include "tests/support/private_home.h"

#include <cstdlib>

namespace fs = std::filesystem;

void UsePrivateHome(const fs::path& home) {
  for (const char* folder : {"data", "config", "run"}) fs::create_directories(home / folder);
  // Replacing the mode, not adding to it, takes away what group and others had.
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
}
