/*
 * Builds the surroundings of the integration tests and takes them down again. The private home and
 * its variables come first, then the server, then the settings variable that names the server's
 * file, and last the client's globals, which are formed from all of these.
 */
#include "tests/integration/client_world.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/app/app_globals.h"
#include "client/net/http.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/private_home.h"

namespace fs = std::filesystem;

void ClientWorld::SetUp() {
  s_home = std::make_unique<TempFolder>("pelorn-integration");
  const fs::path home = s_home->path();
  UsePrivateHome(home);
  for (const char* folder : {"registry", "programs"}) fs::create_directories(home / folder);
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
  // The server goes first, while the home folder still exists.
  s_server.reset();
  s_home.reset();
}

std::wstring ClientWorld::ProgramFolder() {
  return Utf8ToWide((s_home->path() / "programs").string()) + L"/";
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written before the
  // caller goes on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  // The mask drops the file type: a regular file's 0100600 becomes 0600.
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}
