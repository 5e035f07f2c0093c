#include "tests/integration/client_world.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/app/app_globals.h"
#include "client/net/http.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

void ClientWorld::SetUp() {
  s_home = std::make_unique<TempFolder>("pelorn-integration");
  const fs::path home = s_home->path();
  for (const char* folder : {"data", "config", "run", "registry", "programs"})
    fs::create_directories(home / folder);
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  setenv("PELORN_REGISTRY_ROOT", (home / "registry").c_str(), 1);
  // The sample installers then record their arguments beside themselves.
  unsetenv("PELORN_INSTALLER_LOG");
  // This test program carries the build's version note, as the client program does.
  fs::create_symlink(fs::read_symlink("/proc/self/exe"), home / "programs" / "PelornOCR");

  s_server = std::make_unique<LocalServer>();
  setenv("PELORN_SETTINGS", s_server->settingsFile().c_str(), 1);
  HttpGlobalInit();
  FormAppGlobals(ProgramFolder());
}

void ClientWorld::TearDown() {
  s_server.reset();
  s_home.reset();
}

std::wstring ClientWorld::ProgramFolder() {
  return Utf8ToWide((s_home->path() / "programs").string()) + L"/";
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
