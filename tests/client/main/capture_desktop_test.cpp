// The screen capture of the real PelornOCR program under Xvfb with a window manager, signed in,
// driven with xdotool: ctrl+2 pressed while another X client has the focus, the overlay, a drag
// over text drawn on the screen and the finish button, the capture recognised and its text on the
// clipboard with no further click (read back with xclip), still there while the window is
// hidden; with both turned off in the settings, "开始识别" and "复制"; `PelornOCR --capture` with
// the program running and with none; Escape; ctrl+2 held by another program first; and two
// monitors, the text on the one that is not primary. Screenshots of the overlay and the page
// stay in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_globals.h"
#include "client/app/user_choices.h"
#include "kit/ui/types.h"
#include "kit/win/encoding.h"
#include "tests/client/main/desktop_world.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/text_picture.h"
#include "tests/support/x_monitors.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kText[] = "Screen Text Capture";
// The main window's start button and the screen page's copy button, in its client area.
constexpr POINT kStart{1007, 672}, kCopy{1061, 136};
// The finish button in the tool bar (84 × 24: cancel 26 px, finish 58 px).
constexpr POINT kFinish{26 + 29, 12};
// The message dialog's confirm button.
constexpr POINT kConfirm{195, 141};
// The screen page's option in the title bar, and the empty page's picture under it.
constexpr POINT kScreenOption{520, 47}, kCapturePicture{301, 361};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What the clipboard offers as text; empty when nobody owns it.
std::string Clipboard() { return RunCommand("xclip -o -selection clipboard -t UTF8_STRING"); }

std::string VisibleWindow(const std::string& name) {
  return FirstLine(RunCommand("xdotool search --onlyvisible --name ^" + name + "$"));
}

POINT WindowOrigin(const std::string& id) {
  POINT at{};
  const std::string geometry = RunCommand("xdotool getwindowgeometry " + id);
  const auto pos = geometry.find("Position: ");
  if (pos != std::string::npos) std::sscanf(geometry.c_str() + pos + 10, "%d,%d", &at.x, &at.y);
  return at;
}

void Mouse(POINT p, const std::string& action) {
  RunCommand("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + action);
  ScreenSettles();
}

void DragOnScreen(POINT from, POINT to) {
  Mouse(from, "mousedown 1");
  for (int step = 1; step <= 6; ++step)
    Mouse({from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6}, "");
  Mouse(to, "mouseup 1");
}

bool Dimmed(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 150 && r < 200 && g > 150 && g < 200 && b > 150 && b < 200;
}

// The picture of the text, shown by another X client with its top-left corner at `at`; its
// screen rectangle.
class TextOnScreen {
 public:
  explicit TextOnScreen(POINT at) {
    const fs::path png = g_home->path() / "pictures" / "screen-text.png";
    EXPECT_TRUE(RenderTextPicture(png, {kText}));
    const std::string size = RunCommand("identify -format %w,%h " + png.string());
    int w = 0, h = 0;
    std::sscanf(size.c_str(), "%d,%d", &w, &h);
    rect = {at.x, at.y, at.x + w, at.y + h};
    m_pid = SpawnProgram({PELORN_TESTS_DIR "/pelorn-show-picture", png.string(), std::to_string(at.x),
                          std::to_string(at.y)});
    EXPECT_TRUE(Eventually([] { return !VisibleWindow("pelorn-show-picture").empty(); }, 10s));
    ScreenSettles();
  }
  ~TextOnScreen() { StopProgram(m_pid); }
  void Focus() const {
    RunCommand("xdotool search --onlyvisible --name ^pelorn-show-picture$ windowactivate --sync");
    ScreenSettles();
  }
  RECT rect;

 private:
  pid_t m_pid = -1;
};

class CaptureDesktop : public ::testing::Test {
 protected:
  void StartProgram() {
    m_pid = SpawnProgram({g_program.string()});
    ASSERT_GT(m_pid, 0);
    ASSERT_TRUE(Eventually([] { return !MainWindow().empty(); }, 20s)) << "the main window never showed";
    ScreenSettles();
  }
  void TearDown() override {
    if (m_pid > 0) StopProgram(m_pid);
    ASSERT_TRUE(WriteUserChoices(g_configPath, UserChoices{}));
  }
  static void Choose(bool recognise, bool copy) {
    UserChoices choices;
    choices.recognizeAfterCapture = recognise;
    choices.copyAfterRecognition = copy;
    ASSERT_TRUE(WriteUserChoices(g_configPath, choices));
  }
  static void ClearDesktop() {
    for (const fs::path& old : TextFiles(g_home->path() / "Desktop")) fs::remove(old);
  }
  // The one .txt on the Desktop, once written; empty when none came.
  static std::string DesktopText() {
    std::vector<fs::path> results;
    const fs::path desktop = g_home->path() / "Desktop";
    if (!Eventually([&] { return (results = TextFiles(desktop)).size() == 1 && fs::file_size(results[0]) > 0; }, 60s))
      return {};
    return ReadFileBytes(results[0]);
  }
  // A point of the main window's client area, as the window is shown (smaller on a small monitor).
  static POINT InMainWindow(POINT at) {
    const WindowGeometry window = GetWindowGeometry(MainWindow());
    const double scale = window.width / 1120.0;
    return {window.x + static_cast<int>(std::lround(at.x * scale)), window.y + static_cast<int>(std::lround(at.y * scale))};
  }
  // The capture recognised with no further click: its text on the clipboard and the Desktop.
  static void ExpectRecognisedAndCopied(const std::string& shotName) {
    EXPECT_TRUE(Eventually([] { return Clipboard() == kText; }, 60s)) << "the clipboard holds: " << Clipboard();
    EXPECT_EQ(DesktopText(), std::string(kText) + "\r\n");
    ScreenSettles();
    Shot(shotName + "-recognised.png");
  }
  static std::string MainWindow() { return VisibleWindow("PelornOCR文字识别"); }
  // ctrl+2 from the keyboard; true once the overlay covers the screen and the main window is gone.
  static bool PressHotKey() {
    RunCommand("xdotool key ctrl+2");
    return Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && MainWindow().empty(); }, 10s);
  }
  // Drags over the rectangle and presses the tool bar's finish button.
  static void SelectAndFinish(const RECT& r, const std::string& shotName) {
    DragOnScreen({r.left, r.top}, {r.right, r.bottom});
    std::string bar;
    ASSERT_TRUE(Eventually([&] { return !(bar = VisibleWindow("ScreenShotToolWnd")).empty(); }, 5s));
    ScreenSettles();
    Shot(shotName + "-selected.png");
    const POINT at = WindowOrigin(bar);
    Mouse({at.x + kFinish.x, at.y + kFinish.y}, "click 1");
    ASSERT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !MainWindow().empty(); }, 10s));
  }
  pid_t m_pid = -1;
};


TEST_F(CaptureDesktop, HotKeyWhileAnotherClientHasTheFocusPutsTheTextOnTheClipboardWithNoFurtherClick) {
  TextOnScreen text({150, 60});
  ClearDesktop();
  StartProgram();
  text.Focus();
  ASSERT_TRUE(PressHotKey());
  ScreenSettles();
  Shot overlay("capture-1-overlay.png");
  ASSERT_TRUE(overlay.ok());
  // The frozen screen, dimmed: the white of the picture window shows grey.
  EXPECT_TRUE(Dimmed(overlay.At(text.rect.left + 4, text.rect.top + 4))) << std::hex << overlay.At(text.rect.left + 4, text.rect.top + 4);
  EXPECT_FALSE(overlay.Ink(text.rect).IsEmpty()) << "the text under the main window was captured";
  SelectAndFinish(text.rect, "capture-2");
  ExpectRecognisedAndCopied("capture-3");
  // Still offered while the window is off the screen.
  ASSERT_TRUE(PressHotKey());
  EXPECT_EQ(Clipboard(), kText);
  RunCommand("xdotool key Escape");
  EXPECT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !MainWindow().empty(); }, 10s));
}

TEST_F(CaptureDesktop, TurnedOffTheCaptureWaitsForStartAndTheTextForCopy) {
  Choose(false, false);
  TextOnScreen text({150, 60});
  ClearDesktop();
  StartProgram();
  ASSERT_TRUE(PressHotKey());
  SelectAndFinish(text.rect, "capture-9");
  ScreenSettles();
  Shot("capture-9-waiting.png");
  EXPECT_TRUE(TextFiles(g_home->path() / "Desktop").empty()) << "recognised without being asked";
  Mouse(InMainWindow(kStart), "click 1");
  EXPECT_EQ(DesktopText(), std::string(kText) + "\r\n");
  ScreenSettles();
  EXPECT_EQ(Clipboard(), "");
  Shot("capture-9-recognised-not-copied.png");
  Mouse(InMainWindow(kCopy), "click 1");
  EXPECT_TRUE(Eventually([] { return Clipboard() == kText; }, 10s)) << "the clipboard holds: " << Clipboard();
}

TEST_F(CaptureDesktop, CaptureSwitchStartsACaptureInTheRunningProgram) {
  TextOnScreen text({150, 60});
  ClearDesktop();
  StartProgram();
  const pid_t later = SpawnProgram({g_program.string(), "--capture"});
  EXPECT_EQ(WaitForExit(later, 20s), 0) << "the later start hands the capture over and ends";
  ASSERT_TRUE(Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && MainWindow().empty(); }, 10s));
  SelectAndFinish(text.rect, "capture-10");
  ExpectRecognisedAndCopied("capture-10");
  EXPECT_LT(WaitForExit(m_pid, 0ms), 0) << "the running program runs on";
}

TEST_F(CaptureDesktop, CaptureSwitchWithNoneRunningStartsTheProgramAndCaptures) {
  TextOnScreen text({150, 60});
  ClearDesktop();
  m_pid = SpawnProgram({g_program.string(), "--capture"});
  ASSERT_TRUE(Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && MainWindow().empty(); }, 20s))
      << "no capture on the start";
  ScreenSettles();
  Shot("capture-11-overlay-at-start.png");
  SelectAndFinish(text.rect, "capture-11");
  ExpectRecognisedAndCopied("capture-11");
  EXPECT_LT(WaitForExit(m_pid, 0ms), 0) << "the program runs on";
}

TEST_F(CaptureDesktop, EscapeCancelsAndTheWindowComesBack) {
  StartProgram();
  const std::string captured = ReadFileBytes(WideToUtf8(g_screenOcrFilePath));
  ASSERT_TRUE(PressHotKey());
  DragOnScreen({100, 100}, {300, 200});
  RunCommand("xdotool key Escape");
  EXPECT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !MainWindow().empty(); }, 10s));
  EXPECT_EQ(ReadFileBytes(WideToUtf8(g_screenOcrFilePath)), captured);
  Shot("capture-4-cancelled.png");
}

TEST_F(CaptureDesktop, HotKeyHeldByAnotherProgramIsReportedAndTheProgramRunsOn) {
  const pid_t holder = SpawnProgram({PELORN_TESTS_DIR "/pelorn-hold-hot-key"});
  ScreenSettles();
  ASSERT_LT(WaitForExit(holder, 0ms), 0) << "the holder could not take ctrl+2";
  m_pid = SpawnProgram({g_program.string()});
  std::string dialog;
  ASSERT_TRUE(Eventually([&] { return !(dialog = VisibleWindow("CommonDlg")).empty(); }, 20s));
  ScreenSettles();
  Shot("capture-5-hot-key-taken.png");
  const POINT at = WindowOrigin(dialog);
  Mouse({at.x + kConfirm.x, at.y + kConfirm.y}, "click 1");
  EXPECT_TRUE(Eventually([] { return !MainWindow().empty(); }, 20s));
  EXPECT_LT(WaitForExit(m_pid, 0ms), 0) << "the program runs on";
  RunCommand("xdotool key ctrl+2");
  ScreenSettles();
  EXPECT_TRUE(VisibleWindow("ScreenShotWnd").empty());
  // The screen page's picture says how to capture without the hot key, and a click on it does.
  const POINT origin = WindowOrigin(MainWindow());
  Mouse({origin.x + kScreenOption.x, origin.y + kScreenOption.y}, "click 1");
  ScreenSettles();
  Shot("capture-6-screen-page.png");
  Mouse({origin.x + kCapturePicture.x, origin.y + kCapturePicture.y}, "click 1");
  EXPECT_TRUE(Eventually([] { return !VisibleWindow("ScreenShotWnd").empty() && MainWindow().empty(); }, 10s))
      << "a click on the picture captures";
  Shot("capture-7-clicked-overlay.png");
  RunCommand("xdotool key Escape");
  EXPECT_TRUE(Eventually([] { return VisibleWindow("ScreenShotWnd").empty() && !MainWindow().empty(); }, 10s));
  StopProgram(holder);
}

TEST_F(CaptureDesktop, TwoMonitorsAreCoveredAndTheTextOnTheSecondIsCopied) {
  // Side by side, the primary one on the right; the pointer, the text and so the window on the
  // left one.
  XMonitors monitors({{"PELORN-LEFT", {0, 0, 640, 1024}, false}, {"PELORN-RIGHT", {640, 0, 1280, 1024}, true}});
  ASSERT_TRUE(monitors.ok());
  TextOnScreen text({60, 120});
  ClearDesktop();
  // A white desktop, so the overlay's dimming shows on the primary monitor too.
  RunCommand("xsetroot -solid white");
  Mouse({320, 900}, "");
  StartProgram();
  const WindowGeometry window = GetWindowGeometry(MainWindow());
  EXPECT_GE(window.x, 0);
  EXPECT_LE(window.x + window.width, 640) << "centred on the monitor that holds the pointer";
  EXPECT_NEAR(window.x + window.width / 2, 320, 4);
  Shot("capture-12-window-on-the-pointers-monitor.png");
  ASSERT_TRUE(PressHotKey());
  const WindowGeometry overlay = GetWindowGeometry(VisibleWindow("ScreenShotWnd"));
  EXPECT_EQ(overlay.x, 0);
  EXPECT_EQ(overlay.y, 0);
  EXPECT_EQ(overlay.width, 1280);
  EXPECT_EQ(overlay.height, 1024);
  ScreenSettles();
  Shot shot("capture-12-both-monitors.png");
  EXPECT_TRUE(Dimmed(shot.At(1000, 500))) << "the primary monitor is covered";
  EXPECT_TRUE(Dimmed(shot.At(text.rect.left + 4, text.rect.top + 4))) << "the second monitor is covered";
  SelectAndFinish(text.rect, "capture-12");
  ExpectRecognisedAndCopied("capture-12");
  RunCommand("xsetroot -def");
}

}  // namespace
