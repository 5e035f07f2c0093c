// The real PelornOCR program on its own X display (Xvfb with a window manager), signed in from a
// saved sign-in of the server's demo account, driven with xdotool: ten pictures chosen in the GTK
// chooser on the batch page, started, and recognised one after another with their progress shown.
// Screenshots of the list while it runs and when it is done stay in the build folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/ui/types.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/screen_shot.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

std::string WindowId(const std::string& title) {
  const std::string ids = RunCommand("xdotool search --onlyvisible --name " + title);
  return ids.substr(0, ids.find('\n'));
}

// The main window's client points the test uses: the batch option, the page's big add button,
// the start button, and the list's first row and its state column.
constexpr POINT kBatchOption{406, 50}, kSelectPictures{551, 393}, kStart{1007, 672};
constexpr int kFirstRowTop = 188, kRowHeight = 40, kStateLeft = 731, kStateRight = 901;

bool ProgressBlue(std::uint32_t p) { return p == 0x4399FD; }
bool DoneGreen(std::uint32_t p) { return p == 0x2FB67C; }
bool GreyText(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0xC0 && ((p >> 16) & 0xFF) == (p & 0xFF); }

class BatchDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_home = std::make_unique<TempFolder>("batch-desktop-test");
    const fs::path home = s_home->path();
    UsePrivateHome(home);
    for (const char* folder : {"programs", "Desktop", "pictures"}) fs::create_directories(home / folder);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    s_windowManager = SpawnProgram({"/usr/bin/openbox"});
    s_server = std::make_unique<LocalServer>();
    setenv("PELORN_SETTINGS", s_server->settingsFile().c_str(), 1);
    const fs::path program = home / "programs" / "PelornOCR";
    fs::copy_file(PELORN_BIN_DIR "/PelornOCR", program);
    FormAppGlobals(Utf8ToWide((home / "programs").string()) + L"/");
    Json::Value demo;
    std::istringstream(ReadFileBytes(s_server->dataFolder() / "demo-account.json")) >> demo;
    ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
    fs::create_directories(PELORN_SCREENSHOT_DIR);

    s_program = SpawnProgram({program.string()});
    ASSERT_TRUE(Eventually([] { return !WindowId("^PelornOCR文字识别$").empty(); }, 20s));
    std::this_thread::sleep_for(500ms);
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + WindowId("^PelornOCR文字识别$"));
    std::sscanf(geometry.c_str() + geometry.find("Position: ") + 10, "%d,%d", &s_origin.x, &s_origin.y);
  }
  static void TearDownTestSuite() {
    if (s_program > 0) StopProgram(s_program);
    s_server.reset();
    StopProgram(s_windowManager);
    s_home.reset();
  }

  static void At(POINT p, const std::string& action) {
    RunCommand("xdotool mousemove " + std::to_string(s_origin.x + p.x) + " " + std::to_string(s_origin.y + p.y) +
               " " + action);
    std::this_thread::sleep_for(200ms);
  }
  // The state column of a row, on the screen.
  static RECT StateCell(int row) {
    const int top = s_origin.y + kFirstRowTop + row * kRowHeight;
    return {s_origin.x + kStateLeft, top, s_origin.x + kStateRight, top + kRowHeight};
  }
  static std::string Shot(const std::string& name) { return PELORN_SCREENSHOT_DIR "/" + name; }

  static inline std::unique_ptr<TempFolder> s_home;
  static inline std::unique_ptr<LocalServer> s_server;
  static inline pid_t s_windowManager = -1;
  static inline pid_t s_program = -1;
  static inline POINT s_origin;
};

TEST_F(BatchDesktop, TenPicturesChosenStartedAndRecognisedWithProgress) {
  const fs::path folder = s_home->path() / "pictures";
  for (int i = 0; i < 10; ++i) {
    std::vector<std::string> lines;
    for (int line = 1; line <= 16; ++line) lines.push_back("Picture " + std::to_string(i) + " line " + std::to_string(line));
    ASSERT_TRUE(RenderTextPicture(folder / ("picture-" + std::to_string(i) + ".png"), lines));
  }

  At(kBatchOption, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(Eventually([] { return !WindowId("选择文件").empty(); }, 10s));
  std::this_thread::sleep_for(500ms);
  // Into the folder by its path, then every file of the list.
  RunCommand("xdotool key ctrl+l");
  std::this_thread::sleep_for(300ms);
  // Return on a typed folder opens it in the chooser, once the completion of a name is deleted.
  RunCommand("xdotool type --delay 10 " + folder.string() + "/");
  std::this_thread::sleep_for(1000ms);
  RunCommand("xdotool key Delete");
  std::this_thread::sleep_for(300ms);
  RunCommand("xdotool key Return");
  std::this_thread::sleep_for(1000ms);
  // A click in the file list gives it the keys (and closes the name completion); ctrl+a takes every
  // file.
  const std::string geometry = RunCommand("xdotool getwindowgeometry " + WindowId("选择文件"));
  int x = 0, y = 0, width = 0, height = 0;
  std::sscanf(geometry.c_str() + geometry.find("Position: ") + 10, "%d,%d", &x, &y);
  std::sscanf(geometry.c_str() + geometry.find("Geometry: ") + 10, "%dx%d", &width, &height);
  RunCommand("xdotool mousemove " + std::to_string(x + width * 2 / 3) + " " + std::to_string(y + height * 3 / 4) +
             " click 1");
  std::this_thread::sleep_for(300ms);
  RunCommand("xdotool key ctrl+a");
  std::this_thread::sleep_for(300ms);
  ScreenShot(Shot("batch-desktop-1-chooser.png"));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return WindowId("选择文件").empty(); }, 10s));
  std::this_thread::sleep_for(500ms);

  // Ten rows, each not started yet.
  {
    ScreenShot added(Shot("batch-desktop-2-added.png"));
    for (int row = 0; row < 10; ++row) EXPECT_GT(added.Count(StateCell(row), GreyText), 20) << "row " << row;
    EXPECT_EQ(added.Count(StateCell(10), GreyText), 0) << "no eleventh row";
  }

  At(kStart, "click 1");
  // While the batch runs, a row shows its progress bar.
  bool progressSeen = false;
  ASSERT_TRUE(Eventually(
      [&] {
        ScreenShot running(Shot("batch-desktop-3-running.png"));
        for (int row = 0; row < 10; ++row) progressSeen = progressSeen || running.Count(StateCell(row), ProgressBlue) > 20;
        return progressSeen;
      },
      60s));

  for (int i = 0; i < 10; ++i) {
    const fs::path result = folder / ("picture-" + std::to_string(i) + ".txt");
    ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 120s)) << result;
    const std::string text = ReadFileBytes(result);
    EXPECT_TRUE(text.starts_with("Picture " + std::to_string(i)) && text.find("line 16") != std::string::npos) << text;
  }
  ASSERT_TRUE(Eventually(
      [] {
        ScreenShot done(Shot("batch-desktop-4-done.png"));
        for (int row = 0; row < 10; ++row)
          if (done.Count(StateCell(row), DoneGreen) < 50) return false;
        return true;
      },
      10s));
}

}  // namespace
