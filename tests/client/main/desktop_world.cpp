#include "tests/client/main/desktop_world.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

std::unique_ptr<TempFolder> g_home;
fs::path g_program;

namespace {

std::unique_ptr<LocalServer> g_server;
pid_t g_windowManager = -1;

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// A private home, a window manager on the display, the server, the program copied into a folder of
// its own (so no companion program starts) and a saved sign-in written by the client's own code.
class ProgramWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home = std::make_unique<TempFolder>("client-desktop-test");
    const fs::path home = g_home->path();
    UsePrivateHome(home);
    for (const char* folder : {"programs", "Desktop", "pictures"}) fs::create_directories(home / folder);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    g_windowManager = SpawnProgram({"/usr/bin/openbox"});
    ASSERT_GT(g_windowManager, 0);

    g_server = std::make_unique<LocalServer>();
    setenv("PELORN_SETTINGS", g_server->settingsFile().c_str(), 1);
    g_program = home / "programs" / "PelornOCR";
    fs::copy_file(PELORN_BIN_DIR "/PelornOCR", g_program);
    FormAppGlobals(Utf8ToWide((home / "programs").string()) + L"/");
    Json::Value demo;
    std::istringstream(ReadFileBytes(g_server->dataFolder() / "demo-account.json")) >> demo;
    ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  void TearDown() override {
    g_server.reset();
    StopProgram(g_windowManager);
    g_home.reset();
  }
};

const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ProgramWorld);

}  // namespace

