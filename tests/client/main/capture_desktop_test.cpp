// The screen capture of the real PelornOCR program under Xvfb with a window manager, signed in,
// driven with xdotool: ctrl+2 pressed while another X client has the focus, the overlay, a drag
// over text drawn on the screen and the finish button, recognition of the capture; Escape; ctrl+2
// held by another program first; and a primary monitor that does not start at the origin.
// Screenshots of the overlay and the page stay in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_globals.h"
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
// The main window's start button, in its client area.
constexpr POINT kStart{1007, 672};
// The finish button in the tool bar (84 × 24: cancel 26 px, finish 58 px).
constexpr POINT kFinish{26 + 29, 12};
// The message dialog's confirm button.
constexpr POINT kConfirm{195, 141};
// The screen page's option in the title bar, and the empty page's picture under it.
constexpr POINT kScreenOption{520, 47}, kCapturePicture{301, 361};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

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
  // "开始识别", then the one new .txt on the Desktop.
  std::string RecogniseOntoTheDesktop(const std::string& shotName) {
    const fs::path desktop = g_home->path() / "Desktop";
    for (const fs::path& old : TextFiles(desktop)) fs::remove(old);
    ScreenSettles();
    // A monitor narrower than the window shows it smaller.
    const WindowGeometry window = GetWindowGeometry(MainWindow());
    const double scale = window.width / 1120.0;
    Shot(shotName + "-page.png");
    Mouse({window.x + static_cast<int>(std::lround(kStart.x * scale)), window.y + static_cast<int>(std::lround(kStart.y * scale))},
          "click 1");
    std::vector<fs::path> results;
    EXPECT_TRUE(Eventually([&] { return (results = TextFiles(desktop)).size() == 1 && fs::file_size(results[0]) > 0; }, 60s));
    ScreenSettles();
    Shot(shotName + "-recognised.png");
    return results.empty() ? std::string() : ReadFileBytes(results[0]);
  }

  pid_t m_pid = -1;
};

TEST_F(CaptureDesktop, HotKeyWhileAnotherClientHasTheFocusCapturesTheTextOnScreen) {
  TextOnScreen text({150, 60});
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
  EXPECT_EQ(RecogniseOntoTheDesktop("capture-3"), std::string(kText) + "\r\n");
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

TEST_F(CaptureDesktop, PrimaryMonitorAwayFromTheOriginIsCapturedAtItsPlace) {
  // Two monitors side by side, the primary one on the right.
  XMonitors monitors({{"PELORN-LEFT", {0, 0, 640, 1024}, false}, {"PELORN-RIGHT", {640, 0, 1280, 1024}, true}});
  ASSERT_TRUE(monitors.ok());
  TextOnScreen text({700, 120});
  StartProgram();
  ASSERT_TRUE(PressHotKey());
  const POINT overlay = WindowOrigin(VisibleWindow("ScreenShotWnd"));
  EXPECT_EQ(overlay.x, 640);
  EXPECT_EQ(overlay.y, 0);
  ScreenSettles();
  Shot shot("capture-6-primary-on-the-right.png");
  EXPECT_FALSE(Dimmed(shot.At(100, 500))) << "the other monitor is not covered";
  EXPECT_TRUE(Dimmed(shot.At(text.rect.left + 4, text.rect.top + 4)));
  SelectAndFinish(text.rect, "capture-7");
  EXPECT_EQ(RecogniseOntoTheDesktop("capture-8"), std::string(kText) + "\r\n");
}

}  // namespace
