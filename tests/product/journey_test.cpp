// A new user's journey through the real programs under Xvfb with a window manager and a real
// pelornocr-server, driven with xdotool: the first start signed out, signing in on the real page
// with "remember" on, a picture through the chooser, a batch of five with one broken file, a
// capture with ctrl+2 recognised onto the clipboard, every result where the output option says, a restart signed in, the update
// offer on the next start once the server has a newer release, and signing out. Screenshots of
// every step stay in the build folder; the time of each step and the client's memory at the end go
// to journey-figures.txt beside them.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/ui/types.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_home.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"
#include "tests/support/screen_shot.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"
#include "tests/updater/served_release.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

std::unique_ptr<DesktopHome> g_home;
// Published once the journey reaches the update; a fresh server offers none.
std::unique_ptr<ServedRelease> g_release;
std::vector<std::pair<std::string, double>> g_stepSeconds;
long g_clientKilobytes = 0;

// The desktop with no saved sign-in, a fresh server that offers no release, the client and the
// update program side by side, and a browser that notes what it opens.
class JourneyWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home.reset(new DesktopHome("journey-test", {"Desktop", "pictures", "batch"}, {"PelornOCR", "PelornOCRUpdate"}));
    InstallRecordingBrowser(g_home->path() / "browser-opened");
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  void TearDown() override {
    std::ofstream figures(PELORN_SCREENSHOT_DIR "/journey-figures.txt", std::ios::trunc);
    double total = 0;
    for (const auto& [step, seconds] : g_stepSeconds) {
      figures << step << '\t' << seconds << " s\n";
      total += seconds;
    }
    figures << "whole journey\t" << total << " s\nclient resident memory after the journey\t"
            << g_clientKilobytes / 1024 << " MB\n";
    g_release.reset();
    g_home.reset();
  }
};

const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new JourneyWorld);

struct Shot : ScreenShot {
  explicit Shot(const std::string& name) : ScreenShot(PELORN_SCREENSHOT_DIR "/journey-" + name + ".png") {}
  RECT Ink(const RECT& in) const {
    return Box(in, [](std::uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; });
  }
};

bool Saturated(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}
// The web pages' blue buttons.
bool PageBlue(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0xE0; }
bool DoneGreen(std::uint32_t p) { return p == 0x2FB67C; }
bool FailedRed(std::uint32_t p) { return p == 0xF25C5C; }

std::string VisibleWindow(const std::string& name) { return VisibleWindowId("'^" + name + "$'"); }

RECT WindowRect(const std::string& id) {
  const WindowGeometry g = GetWindowGeometry(id);
  return {g.x, g.y, g.x + g.width, g.y + g.height};
}

void Mouse(POINT p, const std::string& action) {
  RunCommand("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + action);
  ScreenSettles();
}

constexpr char kMainTitle[] = "PelornOCR文字识别";
// Points of the main window's client area.
constexpr POINT kLogin{967, 60}, kClose{1093, 18}, kSelectPicture{301, 361}, kStart{1007, 672},
    kBatchOption{406, 50}, kSelectPictures{551, 393};
constexpr int kFirstRowTop = 188, kRowHeight = 40, kStateLeft = 731, kStateRight = 901;

class Journey : public ::testing::Test {
 protected:
  void SetUp() override { m_started = std::chrono::steady_clock::now(); }
  void TearDown() override {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - m_started;
    g_stepSeconds.emplace_back(::testing::UnitTest::GetInstance()->current_test_info()->name(), took.count());
  }
  static void TearDownTestSuite() {
    if (s_pid > 0 && WaitForExit(s_pid, 0ms) < 0) StopProgram(s_pid);
  }

  static void Start() {
    s_pid = SpawnProgram({(g_home->programs() / "PelornOCR").string()});
    ASSERT_GT(s_pid, 0);
    std::string id;
    ASSERT_TRUE(Eventually([&] { return !(id = VisibleWindow(kMainTitle)).empty(); }, 30s));
    ScreenSettles();
    const RECT main = WindowRect(id);
    s_origin = {main.left, main.top};
  }
  static void Quit() {
    At(kClose, "click 1");
    EXPECT_EQ(WaitForExit(s_pid, 10s), 0);
    s_pid = -1;
  }
  static void At(POINT p, const std::string& action) { Mouse({s_origin.x + p.x, s_origin.y + p.y}, action); }
  static RECT OnScreen(RECT r) { return {r.left + s_origin.x, r.top + s_origin.y, r.right + s_origin.x, r.bottom + s_origin.y}; }
  // Signed in: the coloured avatar where the grey sign-in icon was.
  static bool SignedInLook(const std::string& shot) { return Shot(shot).Count(OnScreen({850, 38, 1000, 82}), Saturated) > 300; }
  static RECT StateCell(int row) {
    const int top = s_origin.y + kFirstRowTop + row * kRowHeight;
    return {s_origin.x + kStateLeft, top, s_origin.x + kStateRight, top + kRowHeight};
  }
  static inline pid_t s_pid = -1;
  static inline POINT s_origin;
  std::chrono::steady_clock::time_point m_started;
};

TEST_F(Journey, FirstStartSignedOut) {
  Start();
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(SignedInLook("01-first-start"));
  EXPECT_TRUE(VisibleWindow("PelornOCR升级程序").empty()) << "no update offered for the newest release";
}

TEST_F(Journey, SignInOnTheRealPage) {
  Json::Value demo;
  std::istringstream(ReadFileBytes(g_home->server().dataFolder() / "demo-account.json")) >> demo;
  At(kLogin, "click 1");
  std::string id;
  ASSERT_TRUE(Eventually([&] { return !(id = VisibleWindow("CRegisterLoginWnd")).empty(); }, 30s));
  const RECT login = WindowRect(id);
  ASSERT_TRUE(Eventually([&] { return Shot("02-login-page").Count(login, PageBlue) > 200; }, 40s));
  // The page from its start: the two tabs, then the mobile and password fields; "remember" is on.
  Mouse({login.left + 14, login.top + 48}, "click 1");
  PressKeys("Tab Tab Tab");
  TypeText(demo["mobile"].asString());
  PressKeys("Tab");
  TypeText(demo["password"].asString());
  PressKeys("Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindow("CRegisterLoginWnd").empty(); }, 15s));
  EXPECT_TRUE(Eventually([] { return SignedInLook("03-signed-in"); }, 10s));
}

TEST_F(Journey, PictureThroughTheChooserRecognisedBesideIt) {
  const fs::path picture = g_home->path() / "pictures" / "letter.png";
  ASSERT_TRUE(RenderTextPicture(picture, {"Dear New User", "Welcome Aboard"}));
  At(kSelectPicture, "click 1");
  ASSERT_TRUE(ChooseInGtkChooser("请选择一个文件", picture.string()));
  ASSERT_FALSE(Shot("04-picture-opened").Ink(OnScreen({22, 117, 550, 568})).IsEmpty());
  At(kStart, "click 1");
  const fs::path result = g_home->path() / "pictures" / "letter.txt";
  ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 60s));
  EXPECT_EQ(ReadFileBytes(result), "Dear New User\r\nWelcome Aboard\r\n");
  ScreenSettles();
  Shot("05-picture-recognised");
}

TEST_F(Journey, BatchOfFiveWithOneBrokenFile) {
  const fs::path folder = g_home->path() / "batch";
  for (int i = 1; i <= 4; ++i)
    ASSERT_TRUE(RenderTextPicture(folder / ("scan-" + std::to_string(i) + ".png"), {"Batch Page " + std::to_string(i)}));
  // A picture cut off after its header: taken into the list, unreadable when recognised.
  const std::string whole = ReadFileBytes(folder / "scan-1.png");
  std::ofstream(folder / "scan-5-broken.png", std::ios::binary) << whole.substr(0, 64);

  At(kBatchOption, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser("选择文件", folder.string()));
  Shot("06-batch-chooser");
  PressKeys("Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindow("选择文件").empty(); }, 10s));
  ScreenSettles();
  Shot("07-batch-added");

  At(kStart, "click 1");
  for (int i = 1; i <= 4; ++i) {
    const fs::path result = folder / ("scan-" + std::to_string(i) + ".txt");
    ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 120s)) << result;
    EXPECT_EQ(ReadFileBytes(result), "Batch Page " + std::to_string(i));
  }
  // Four rows done, the broken one failed with no result.
  EXPECT_TRUE(Eventually(
      [&] {
        Shot done("08-batch-done");
        int rowsDone = 0;
        for (int row = 0; row < 4; ++row) rowsDone += done.Count(StateCell(row), DoneGreen) > 50;
        return rowsDone == 4 && done.Count(StateCell(4), FailedRed) > 50;
      },
      60s));
  EXPECT_FALSE(fs::exists(folder / "scan-5-broken.txt"));
}

TEST_F(Journey, CaptureWithCtrl2OntoTheDesktop) {
  const fs::path png = g_home->path() / "pictures" / "on-screen.png";
  ASSERT_TRUE(RenderTextPicture(png, {"Captured From Screen"}));
  const std::string size = RunCommand("identify -format %w,%h " + png.string());
  int w = 0, h = 0;
  std::sscanf(size.c_str(), "%d,%d", &w, &h);
  const RECT text{150, 60, 150 + w, 60 + h};
  const pid_t shown = SpawnProgram({PELORN_TESTS_DIR "/pelorn-show-picture", png.string(), "150", "60"});
  ASSERT_TRUE(Eventually([] { return !VisibleWindow("pelorn-show-picture").empty(); }, 10s));
  RunCommand("xdotool search --onlyvisible --name ^pelorn-show-picture$ windowactivate --sync");
  ScreenSettles();

  RunCommand("xdotool key ctrl+2");
  ASSERT_TRUE(Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && VisibleWindow(kMainTitle).empty(); }, 10s));
  ScreenSettles();
  Shot("09-capture-overlay");
  Mouse({text.left, text.top}, "mousedown 1");
  for (int step = 1; step <= 6; ++step)
    Mouse({text.left + w * step / 6, text.top + h * step / 6}, "");
  Mouse({text.right, text.bottom}, "mouseup 1");
  std::string bar;
  ASSERT_TRUE(Eventually([&] { return !(bar = VisibleWindow("ScreenShotToolWnd")).empty(); }, 5s));
  ScreenSettles();
  Shot("10-capture-selected");
  const RECT barRect = WindowRect(bar);
  Mouse({barRect.left + 55, barRect.top + 12}, "click 1");  // finish
  ASSERT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !VisibleWindow(kMainTitle).empty(); }, 10s));
  StopProgram(shown);
  ScreenSettles();
  std::string main;
  ASSERT_TRUE(Eventually([&] { return !(main = VisibleWindow(kMainTitle)).empty(); }, 5s));
  s_origin = {WindowRect(main).left, WindowRect(main).top};
  Shot("11-capture-page");
  // Recognised with no further click, onto the Desktop and the clipboard.
  std::vector<fs::path> results;
  ASSERT_TRUE(Eventually([&] { return (results = TextFiles(g_home->path() / "Desktop")).size() == 1 && fs::file_size(results[0]) > 0; }, 60s));
  EXPECT_EQ(ReadFileBytes(results[0]), "Captured From Screen\r\n");
  EXPECT_TRUE(Eventually([] { return RunCommand("xclip -o -selection clipboard -t UTF8_STRING") == "Captured From Screen"; }, 20s));
  ScreenSettles();
  Shot("12-capture-recognised");
}

TEST_F(Journey, EveryResultWhereTheOutputOptionSays) {
  // Beside the sources for the picture and the batch, on the Desktop for the capture, nowhere else.
  EXPECT_EQ(TextFiles(g_home->path() / "pictures").size(), 1u);
  EXPECT_EQ(TextFiles(g_home->path() / "batch").size(), 4u);
  EXPECT_EQ(TextFiles(g_home->path() / "Desktop").size(), 1u);
}

TEST_F(Journey, RestartSignedInAutomatically) {
  Quit();
  Start();
  EXPECT_TRUE(Eventually([] { return SignedInLook("13-restarted-signed-in"); }, 10s));
  EXPECT_TRUE(VisibleWindow("PelornOCR升级程序").empty());
}

TEST_F(Journey, UpdateOfferedOnTheNextStart) {
  g_release = std::make_unique<ServedRelease>(g_home->server().dataFolder());
  g_release->SetVersion("99.0.0.1");
  Quit();
  Start();
  std::string offer;
  ASSERT_TRUE(Eventually([&] { return !(offer = VisibleWindow("PelornOCR升级程序")).empty(); }, 30s)) << "no update offer";
  ScreenSettles();
  Shot("14-update-offer");
  const RECT rect = WindowRect(offer);
  Mouse({rect.left + 228, rect.top + 318}, "click 1");  // the offer's close button
  EXPECT_TRUE(Eventually([] { return VisibleWindow("PelornOCR升级程序").empty(); }, 10s));
  EXPECT_LT(WaitForExit(s_pid, 0ms), 0) << "the client runs on";
}

TEST_F(Journey, SigningOutForgetsTheUser) {
  std::ifstream status("/proc/" + std::to_string(s_pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) g_clientKilobytes = std::stol(line.substr(6));
  const fs::path saved = g_home->path() / "data" / "PelornOCR" / "ud";
  ASSERT_TRUE(fs::exists(saved));
  const RECT avatar = Shot("15-before-sign-out").Box(OnScreen({850, 38, 1000, 82}), Saturated);
  ASSERT_FALSE(avatar.IsEmpty());
  Mouse({(avatar.left + avatar.right) / 2, (avatar.top + avatar.bottom) / 2}, "click 1");
  std::string popUp;
  ASSERT_TRUE(Eventually([&] { return !(popUp = VisibleWindow("UserCenterInfoWnd")).empty(); }, 5s));
  ScreenSettles();
  Shot("16-account-pop-up");
  const RECT rect = WindowRect(popUp);
  Mouse({rect.left + 49, rect.top + 132}, "click 1");  // "退出登录"
  EXPECT_TRUE(Eventually([&] { return !fs::exists(saved); }, 5s));
  EXPECT_TRUE(Eventually([] { return !SignedInLook("17-signed-out"); }, 5s));
  Quit();
}

}  // namespace
