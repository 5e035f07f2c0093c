/*
 * Prepares a private home folder, a window manager, a local server and a saved demo sign-in for
 * tests of the program. SetUp builds them in that order because later steps need the earlier ones,
 * and TearDown releases them in reverse. Home and Program return paths that stay empty until SetUp
 * fills them.
 */
#include "tests/client/main/program_world.h"

#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/private_home.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TempFolder> g_home;
std::unique_ptr<LocalServer> g_server;
pid_t g_windowManager = -1;
// Held apart from g_home, so Home() still has a path to return after TearDown resets the folder
// object.
fs::path g_homePath;
fs::path g_program;

}  // namespace

void ProgramWorld::SetUp() {
  g_home = std::make_unique<TempFolder>(m_name);
  g_homePath = g_home->path();
  UsePrivateHome(g_homePath);
  for (const char* folder : {"programs", "Desktop", "pictures"}) fs::create_directories(g_homePath / folder);
  // The memory backend keeps GSettings changes out of the user's stored desktop settings.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  g_windowManager = SpawnProgram({"/usr/bin/openbox"});
  ASSERT_GT(g_windowManager, 0);

  g_server = std::make_unique<LocalServer>();
  setenv("PELORN_SETTINGS", g_server->settingsFile().c_str(), 1);
  g_program = g_homePath / "programs" / "PelornOCR";
  fs::copy_file(PELORN_BIN_DIR "/PelornOCR", g_program);
  FormAppGlobals(Utf8ToWide((g_homePath / "programs").string()) + L"/");
  Json::Value demo;
  // The demo account is read from the server's data folder, so g_server must exist by now.
  std::istringstream(ReadFileBytes(g_server->dataFolder() / "demo-account.json")) >> demo;
  ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
  fs::create_directories(PELORN_SCREENSHOT_DIR);
}

void ProgramWorld::TearDown() {
  g_server.reset();
  StopProgram(g_windowManager);
  g_home.reset();
}

const fs::path& ProgramWorld::Home() { return g_homePath; }
const fs::path& ProgramWorld::Program() { return g_program; }
