// The screen capture of the real PelornOCR program on a real Wayland desktop: sway on a headless
// output, the program and another X client on its XWayland, the real desktop portal on a private
// session bus, a real pelornocr-server. The portal offers no GlobalShortcuts, so the program says
// ctrl + 2 is not offered; a click on the screen page's picture captures through the portal's
// Screenshot, the overlay shows the desktop without the program's own windows, and the text
// dragged over is recognised onto the Desktop and the clipboard (read back by wl-paste) with no
// further click; `PelornOCR --capture`, what a desktop shortcut runs there, captures in the
// running program. Keys from the compositor's keyboard: ctrl + 2 captures nothing, Escape on the
// overlay cancels. Screenshots of each step stay in the build folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_home.h"
#include "tests/support/file_bytes.h"
#include "tests/support/screen_shot.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr char kText[] = "Wayland Screen Capture";
constexpr char kMainTitle[] = "PelornOCR文字识别";
// In the main window: the screen page's option in the title bar and the empty page's picture
// under it; in the message dialog its confirm button; in the capture's tool bar its finish button.
constexpr POINT kScreenOption{520, 47}, kCapturePicture{301, 361}, kConfirm{195, 141}, kFinish{26 + 29, 12};
// What the overlay lays over the screen outside the selection: black at 80 of 255.
constexpr double kDimKeeps = 1 - 80 / 255.0;

std::string g_missing;
std::unique_ptr<SwayDesktop> g_desktop;
std::unique_ptr<DesktopHome> g_home;

// The desktop, its home with the program and a saved sign-in of the server's demo account.
class WaylandWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_missing = SwayDesktop::Missing();
    if (!g_missing.empty()) return;
    // The other program's window keeps its own size and place, as on a desktop that floats it.
    g_desktop = std::make_unique<SwayDesktop>(kScreenWidth, kScreenHeight,
                                              "for_window [title=\"^pelorn-show-picture$\"] floating enable");
    ASSERT_TRUE(g_desktop->error().empty()) << g_desktop->error();
    g_home = std::make_unique<DesktopHome>("client-wayland-desktop-test", std::initializer_list<const char*>{"Desktop", "pictures"},
                                           std::initializer_list<const char*>{"PelornOCR"}, ServerPort::kAnyFree,
                                           WindowManager::kTheDesktops);
    FormAppGlobals(Utf8ToWide(g_home->programs().string()) + L"/");
    Json::Value demo;
    std::istringstream(ReadFileBytes(g_home->server().dataFolder() / "demo-account.json")) >> demo;
    ASSERT_EQ(SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())), 0);
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  void TearDown() override {
    g_home.reset();
    g_desktop.reset();
  }
};
const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new WaylandWorld);

// A screenshot of the compositor's output kept in the build folder as name.png.
struct Shot : ScreenShot {
  explicit Shot(const std::string& name)
      : ScreenShot(PELORN_SCREENSHOT_DIR "/" + name + ".png", Of::kCompositor), name(name) {}
  std::string name;
};

std::string VisibleWindow(const std::string& name) { return VisibleWindowId("^" + name + "$"); }

// The Wayland clipboard as text, as a Wayland program pastes it; empty when it holds none.
std::string WaylandClipboard() { return RunCommand("wl-paste --no-newline --type text/plain;charset=utf-8"); }

// The pointer of XWayland (XTest): the headless compositor has no pointer device of its own to
// move.
void Mouse(POINT p, const std::string& action) {
  RunCommand("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + action);
  std::this_thread::sleep_for(120ms);
}

void ClickIn(const std::string& window, POINT at) {
  const WindowGeometry origin = GetWindowGeometry(window);
  Mouse({origin.x + at.x, origin.y + at.y}, "click 1");
}

void DragOnScreen(POINT from, POINT to) {
  Mouse(from, "mousedown 1");
  for (int step = 1; step <= 6; ++step)
    Mouse({from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6}, "");
  Mouse(to, "mouseup 1");
}

// Keys pressed on the compositor's virtual keyboard (wtype), as a user's keyboard sends them. Each
// run brings a keyboard of its own: XWayland drops a key that comes with its keyboard's keymap,
// so the keys wait a moment for it.
void Keys(std::vector<std::string> keys) {
  keys.insert(keys.begin(), {"wtype", "-s", "200"});
  WaitForExit(SpawnProgram(keys), 5s);
  std::this_thread::sleep_for(200ms);
}

// A rectangle of a screenshot, read by Tesseract in Chinese.
std::string ReadChinese(const Shot& shot, const WindowGeometry& r) {
  const std::string crop = PELORN_SCREENSHOT_DIR "/" + shot.name + "-crop.png";
  RunCommand("convert " PELORN_SCREENSHOT_DIR "/" + shot.name + ".png -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
             std::to_string(r.x) + "+" + std::to_string(r.y) + " -resize 200% " + crop);
  std::string text = RunCommand("tesseract " + crop + " - -l chi_sim --psm 6");
  std::erase(text, ' ');
  return text;
}

// The share of the rectangle's pixels that the overlay shows as the desktop's own, dimmed.
double ShareDimmedAsOn(const ScreenShot& overlay, const ScreenShot& desktop, const RECT& r) {
  const auto near = [](std::uint32_t shown, std::uint32_t under) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((shown >> shift) & 0xFF) - static_cast<int>(std::lround(((under >> shift) & 0xFF) * kDimKeeps))) > 3)
        return false;
    return true;
  };
  int same = 0, all = 0;
  for (int y = r.top; y < r.bottom; y += 3)
    for (int x = r.left; x < r.right; x += 3, ++all) same += near(overlay.At(x, y), desktop.At(x, y));
  return all ? static_cast<double>(same) / all : 0;
}

class WaylandDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_missing.empty()) GTEST_SKIP() << "no Wayland desktop here: " << g_missing << " is missing";
  }
  void TearDown() override {
    if (m_program > 0) StopProgram(m_program);
    if (m_picture > 0) StopProgram(m_picture);
  }
  // The picture of the text, shown by another X client; its screen rectangle.
  RECT ShowText() {
    const fs::path png = g_home->path() / "pictures" / "wayland-text.png";
    EXPECT_TRUE(RenderTextPicture(png, {kText}));
    // GTK would take the Wayland display itself.
    m_picture = SpawnProgram({"env", "GDK_BACKEND=x11", PELORN_TESTS_DIR "/pelorn-show-picture", png.string(), "100", "400"});
    std::string id;
    EXPECT_TRUE(Eventually([&] { return !(id = VisibleWindow("pelorn-show-picture")).empty(); }, 10s));
    std::this_thread::sleep_for(500ms);
    const WindowGeometry g = GetWindowGeometry(id);
    return {g.x, g.y, g.x + g.width, g.y + g.height};
  }

  // The program started; its message window once it shows.
  std::string StartProgram() {
    m_program = SpawnProgram({g_home->programs() / "PelornOCR"});
    std::string dialog;
    EXPECT_TRUE(Eventually([&] { return !(dialog = VisibleWindow("CommonDlg")).empty(); }, 30s))
        << "no word that ctrl + 2 is not offered";
    std::this_thread::sleep_for(800ms);
    return dialog;
  }
  // The message confirmed; the main window once it shows alone.
  static std::string Confirm(const std::string& dialog) {
    ClickIn(dialog, kConfirm);
    std::string main;
    EXPECT_TRUE(Eventually([&] { return VisibleWindow("CommonDlg").empty() && !(main = VisibleWindow(kMainTitle)).empty(); }, 20s));
    std::this_thread::sleep_for(500ms);
    return main;
  }
  // The screen page, then a click on its picture; true once the overlay covers the screen and
  // the main window is gone.
  static bool ClickToCapture(const std::string& main, const std::string& shotName) {
    ClickIn(main, kScreenOption);
    std::this_thread::sleep_for(500ms);
    Shot(shotName + "-screen-page");
    const auto clicked = std::chrono::steady_clock::now();
    ClickIn(main, kCapturePicture);
    if (!Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && VisibleWindow(kMainTitle).empty(); }, 20s)) return false;
    std::printf("from the click to the overlay: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count()));
    std::this_thread::sleep_for(800ms);
    return true;
  }

  // Drags over the rectangle and presses the tool bar's finish button; the main window back.
  static void SelectAndFinish(const RECT& text, const std::string& shotName) {
    DragOnScreen({text.left, text.top}, {text.right, text.bottom});
    std::string bar;
    ASSERT_TRUE(Eventually([&] { return !(bar = VisibleWindow("ScreenShotToolWnd")).empty(); }, 5s));
    std::this_thread::sleep_for(300ms);
    Shot(shotName + "-selected");
    ClickIn(bar, kFinish);
    ASSERT_TRUE(Eventually([&] { return VisibleWindow("ScreenShotWnd").empty() && !VisibleWindow(kMainTitle).empty(); }, 10s));
  }
  // The capture recognised with no further click: the one .txt on the Desktop, and the text on
  // the clipboard.
  static void ExpectRecognisedAndCopied(const std::string& shotName) {
    const fs::path folder = g_home->path() / "Desktop";
    std::vector<fs::path> results;
    ASSERT_TRUE(Eventually([&] { return (results = TextFiles(folder)).size() == 1 && fs::file_size(results[0]) > 0; }, 60s));
    EXPECT_EQ(ReadFileBytes(results[0]), std::string(kText) + "\r\n");
    EXPECT_TRUE(Eventually([] { return WaylandClipboard() == kText; }, 20s)) << "the clipboard holds: " << WaylandClipboard();
    std::this_thread::sleep_for(500ms);
    Shot(shotName + "-recognised");
    fs::remove(results[0]);
  }

  pid_t m_program = -1, m_picture = -1;
};

TEST_F(WaylandDesktop, WithoutGlobalShortcutsAClickOnThePictureCapturesThroughThePortal) {
  const RECT text = ShowText();
  Shot desktop("wayland-1-desktop");
  ASSERT_TRUE(desktop.ok());
  ASSERT_FALSE(desktop.Box(text, [](std::uint32_t p) { return (p & 0xFF) < 100; }).IsEmpty()) << "the text shows";

  const std::string dialog = StartProgram();
  ASSERT_FALSE(dialog.empty());
  EXPECT_NE(ReadChinese(Shot("wayland-2-not-offered"), GetWindowGeometry(dialog)).find("不支持"), std::string::npos)
      << "the message is that the desktop offers no ctrl + 2";
  std::string main = Confirm(dialog);
  ASSERT_FALSE(main.empty());
  const WindowGeometry window = GetWindowGeometry(main);

  ASSERT_TRUE(ClickToCapture(main, "wayland-3")) << "a click on the picture captures";
  Shot overlay("wayland-4-overlay");
  ASSERT_TRUE(overlay.ok());
  const RECT mainRect{window.x, window.y, window.x + window.width, window.y + window.height};
  EXPECT_GT(ShareDimmedAsOn(overlay, desktop, mainRect), 0.98) << "the overlay shows the main window's place as the desktop";
  EXPECT_GT(ShareDimmedAsOn(overlay, desktop, text), 0.98) << "the overlay shows the text as it is on the screen";

  SelectAndFinish(text, "wayland-5");
  ExpectRecognisedAndCopied("wayland-6");
}

TEST_F(WaylandDesktop, CaptureSwitchCapturesInTheRunningProgramOntoTheClipboard) {
  const RECT text = ShowText();
  std::string main = Confirm(StartProgram());
  ASSERT_FALSE(main.empty());
  const pid_t later = SpawnProgram({g_home->programs() / "PelornOCR", "--capture"});
  EXPECT_EQ(WaitForExit(later, 20s), 0) << "the later start hands the capture over and ends";
  ASSERT_TRUE(Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && VisibleWindow(kMainTitle).empty(); }, 20s));
  std::this_thread::sleep_for(800ms);
  Shot("wayland-10-overlay-from-the-switch");
  SelectAndFinish(text, "wayland-11");
  ExpectRecognisedAndCopied("wayland-12");
}

TEST_F(WaylandDesktop, KeysFromTheCompositorNeitherCaptureWithCtrl2NorMissTheOverlaysEscape) {
  const std::string main = Confirm(StartProgram());
  ASSERT_FALSE(main.empty());
  Keys({"-M", "ctrl", "2", "-m", "ctrl"});
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(VisibleWindow("ScreenShotWnd").empty()) << "ctrl + 2 is not offered";

  const std::string captured = ReadFileBytes(WideToUtf8(g_screenOcrFilePath));
  ASSERT_TRUE(ClickToCapture(main, "wayland-7"));
  Shot("wayland-8-before-escape");
  Keys({"-k", "Escape"});
  EXPECT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !VisibleWindow(kMainTitle).empty(); }, 10s))
      << "the overlay has the keyboard";
  EXPECT_EQ(ReadFileBytes(WideToUtf8(g_screenOcrFilePath)), captured);
  Shot("wayland-9-cancelled");
}

}  // namespace
