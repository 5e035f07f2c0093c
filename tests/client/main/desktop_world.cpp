/*
 * Registers two global test environments: the X display, then the home, server and saved sign-in
 * that the desktop tests reach through g_home and g_program. gtest sets environments up in the
 * order they were added and tears them down in reverse, so the display outlives the home.
 */
#include "tests/client/main/desktop_world.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

std::unique_ptr<DesktopHome> g_home;
fs::path g_program;

namespace {

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// The desktop with the program and a saved sign-in written by the client's own code.
class ProgramWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home.reset(new DesktopHome("client-desktop-test", {"Desktop", "pictures"}, {"PelornOCR"}));
    g_program = g_home->programs() / "PelornOCR";
    FormAppGlobals(Utf8ToWide(g_home->programs().string()) + L"/");
    Json::Value demo;
    std::istringstream(ReadFileBytes(g_home->server().dataFolder() / "demo-account.json")) >> demo;
    // A fatal failure in an environment's SetUp keeps gtest from running the tests at all.
    ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  void TearDown() override { g_home.reset(); }
};

const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ProgramWorld);

}  // namespace

