// The real PelornOCR program on its own X display (Xvfb with a window manager), signed in from a
// saved sign-in of the server's demo account, driven with xdotool: the window's place and size,
// a PDF that needs a password refused with its message, a picture opened through the GTK chooser
// and recognised, dragging, double clicks and the wheel over the picture, the tracker in cut
// mode, a second start bringing the minimised window back with the picture it was given, and a
// start with a picture. Screenshots of each state stay in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <signal.h>

#include "kit/ui/types.h"
#include "tests/client/main/desktop_world.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool Saturated(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}
bool FrameBlue(std::uint32_t p) { return ((p >> 16) & 0xFF) < 90 && (p & 0xFF) > 180 && ((p >> 8) & 0xFF) < 160; }

class DesktopProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallRecordingTextViewer(ViewerRecord());
    s_pid = SpawnProgram({g_program.string()});
    ASSERT_GT(s_pid, 0);
    ASSERT_TRUE(Eventually([] { return !WindowId().empty(); }, 20s)) << "the main window never showed";
    ScreenSettles();
    const std::string geometry = RunCommand("xdotool getwindowgeometry " + WindowId());
    std::sscanf(geometry.c_str() + geometry.find("Position: ") + 10, "%d,%d", &s_origin.x, &s_origin.y);
    s_geometry = geometry;
    s_now = s_origin;
  }
  static void TearDownTestSuite() {
    if (s_pid > 0 && WaitForExit(s_pid, 0ms) < 0) StopProgram(s_pid);
  }
  static std::string WindowId() {
    const std::string ids = RunCommand("xdotool search --onlyvisible --name ^PelornOCR文字识别$");
    return ids.substr(0, ids.find('\n'));
  }
  // Where the main window is now: the test desktop's window manager may move it (on a busy
  // machine it did, when a second start brought the shown window to the front).
  static POINT Origin() {
    const std::string id = WindowId();
    const std::string geometry = id.empty() ? "" : RunCommand("xdotool getwindowgeometry " + id);
    if (const auto at = geometry.find("Position: "); at != std::string::npos)
      std::sscanf(geometry.c_str() + at + 10, "%d,%d", &s_now.x, &s_now.y);
    return s_now;
  }
  // xdotool on a point of the main window's client area.
  static void At(POINT p, const std::string& action) {
    const POINT origin = Origin();
    RunCommand("xdotool mousemove " + std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y) + " " +
               action);
    ScreenSettles();
  }
  static fs::path ViewerRecord() { return g_home->path() / "viewer-opened"; }
  static int ViewersStarted() {
    const std::string record = ReadFileBytes(ViewerRecord());
    return static_cast<int>(std::count(record.begin(), record.end(), '\n'));
  }
  static RECT OnScreen(RECT r) {
    const POINT origin = Origin();
    return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  }
  static RECT Moved(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

  static inline pid_t s_pid = -1;
  static inline POINT s_origin;  // where it first showed
  static inline POINT s_now;
  static inline std::string s_geometry;
  static inline fs::path s_picture;
};

// The picture view in the main window's client area, and the controls the test presses.
constexpr RECT kView{22, 117, 550, 568};
constexpr POINT kSelectPicture{301, 361}, kStart{1007, 672}, kCut{286, 590}, kMove{250, 590}, kMenu{1047, 18},
    kMinimise{1070, 18}, kClose{1093, 18}, kCancel{836, 560};

TEST_F(DesktopProgram, AppearsCentredAndSignedIn) {
  EXPECT_NE(s_geometry.find("Geometry: 1120x720"), std::string::npos) << s_geometry;
  EXPECT_EQ(s_origin.x, (1280 - 1120) / 2);
  EXPECT_EQ(s_origin.y, (1024 - 720) / 2);
  EXPECT_NE(RunCommand("xprop -id " + WindowId() + " _NET_WM_ICON").find("Icon (128 x 128)"), std::string::npos)
      << "the product icon";
  // Signed in: the coloured avatar beside the nickname, where the grey sign-in icon was.
  ASSERT_TRUE(Eventually([] { return Shot("desktop-1-start.png").Count(OnScreen({850, 38, 1000, 82}), Saturated) > 300; }, 10s));
  Shot shot("desktop-1-start.png");
  EXPECT_GT(shot.Count(OnScreen({940, 45, 992, 78}), [](std::uint32_t p) { return (p & 0xE0E0E0) == 0xE0E0E0; }), 30)
      << "the nickname in white";
}

TEST_F(DesktopProgram, APdfThatNeedsAPasswordSaysSo) {
  const fs::path folder = g_home->path() / "locked";
  fs::create_directories(folder);
  ASSERT_TRUE(RenderTextPicture(folder / "page.png", {"Locked Page"}, {.fontPixels = 60}));
  RunCommand("img2pdf '" + (folder / "page.png").string() + "' -o '" + (folder / "open.pdf").string() + "'");
  RunCommand("qpdf --encrypt secret owner 256 -- '" + (folder / "open.pdf").string() + "' '" +
             (folder / "locked.pdf").string() + "'");
  ASSERT_TRUE(fs::exists(folder / "locked.pdf"));
  At(kSelectPicture, "click 1");
  ASSERT_TRUE(Eventually([] { return !RunCommand("xdotool search --onlyvisible --name 请选择一个文件").empty(); }, 10s));
  ScreenSettles();
  ASSERT_TRUE(ChooseInGtkChooser("请选择一个文件", (folder / "locked.pdf").string()));
  std::string dialog;
  ASSERT_TRUE(Eventually([&] { return !(dialog = VisibleWindowId("^CommonDlg$")).empty(); }, 10s));
  ScreenSettles();
  Shot("desktop-2a-locked-pdf.png");
  // "确定", under the message of two lines.
  const WindowGeometry geometry = GetWindowGeometry(dialog);
  RunCommand("xdotool mousemove " + std::to_string(geometry.x + 195) + " " +
             std::to_string(geometry.y + geometry.height - 39) + " click 1");
  EXPECT_TRUE(Eventually([] { return VisibleWindowId("^CommonDlg$").empty(); }, 5s));
  ScreenSettles();
  Shot("desktop-2b-locked-pdf-told.png");
}

TEST_F(DesktopProgram, PictureChosenAndRecognised) {
  s_picture = g_home->path() / "pictures" / "desktop.png";
  ASSERT_TRUE(RenderTextPicture(s_picture, {"Signed In Recognition", "Second Line Here"}));
  At(kSelectPicture, "click 1");
  ASSERT_TRUE(Eventually([] { return !RunCommand("xdotool search --onlyvisible --name 请选择一个文件").empty(); }, 10s));
  ScreenSettles();
  Shot("desktop-2-chooser.png");
  ASSERT_TRUE(ChooseInGtkChooser("请选择一个文件", s_picture.string()));
  ASSERT_TRUE(Eventually([] { return !Shot("desktop-3-opened.png").Ink(OnScreen(kView)).IsEmpty(); }, 10s));

  // A service that holds the request: the recognition is cancelled from the page.
  kill(g_home->server().pid(), SIGSTOP);
  At(kStart, "click 1");
  ScreenSettles();
  Shot("desktop-3a-recognising.png");
  At(kCancel, "click 1");
  ScreenSettles();
  kill(g_home->server().pid(), SIGCONT);
  Shot("desktop-3b-cancelled.png");
  // Had the request gone on, its answer would be written once the service runs again.
  const fs::path result = g_home->path() / "pictures" / "desktop.txt";
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(fs::exists(result));

  At(kStart, "click 1");
  ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 60s));
  EXPECT_EQ(ReadFileBytes(result), "Signed In Recognition\r\nSecond Line Here\r\n");
  ScreenSettles();
  Shot done("desktop-4-recognised.png");
  EXPECT_FALSE(done.Ink(OnScreen({600, 140, 1110, 560})).IsEmpty()) << "the text is shown";
}

TEST_F(DesktopProgram, ViewingTheResultStartsOneViewer) {
  ASSERT_FALSE(s_picture.empty());
  At(kStart, "click 1");  // now "查看文件"
  ASSERT_TRUE(Eventually([] { return ViewersStarted() > 0; }, 10s));
  // Another window takes the focus, as a viewer does, and the window is activated again: by a click
  // and by a second start.
  for (int round = 0; round < 2; ++round) {
    const pid_t other = SpawnProgram({"xmessage", "another window"});
    ASSERT_TRUE(Eventually([] { return !RunCommand("xdotool search --onlyvisible --name ^xmessage$").empty(); }, 10s));
    std::this_thread::sleep_for(500ms);
    At({120, 40}, "click 1");
    std::this_thread::sleep_for(500ms);
    StopProgram(other);
  }
  const pid_t second = SpawnProgram({g_program.string()});
  EXPECT_EQ(WaitForExit(second, 10s), 0);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(ViewersStarted(), 1);
  At(kStart, "click 1");
  ASSERT_TRUE(Eventually([] { return ViewersStarted() > 1; }, 10s));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(ViewersStarted(), 2);
  EXPECT_NE(ReadFileBytes(ViewerRecord()).find("desktop.txt"), std::string::npos);
}

TEST_F(DesktopProgram, DragDoubleClickAndWheelMoveThePicture) {
  ASSERT_FALSE(s_picture.empty());
  const RECT before = Shot("desktop-5-before-drag.png").Ink(OnScreen(kView));
  ASSERT_FALSE(before.IsEmpty());
  const POINT grab{(before.left + before.right) / 2 - Origin().x, (before.top + before.bottom) / 2 - Origin().y};

  At(grab, "click --repeat 2 --delay 80 1");
  EXPECT_EQ(Shot("desktop-5-before-drag.png").Ink(OnScreen(kView)), before) << "a double click changes nothing";

  At(grab, "mousedown 1");
  for (int step = 1; step <= 4; ++step) At({grab.x - 10 * step, grab.y + 10 * step}, "");
  At({grab.x - 40, grab.y + 40}, "mouseup 1");
  const RECT dragged = Moved(before, -40, 40);
  EXPECT_TRUE(Eventually([&] { return Shot("desktop-6-dragged.png").Ink(OnScreen(kView)) == dragged; }, 3s));

  At({800, 300}, "click 4");  // over the result: no zoom
  EXPECT_EQ(Shot("desktop-6-dragged.png").Ink(OnScreen(kView)), dragged);
  At({300, 340}, "click --repeat 4 --delay 100 4");
  ASSERT_TRUE(Eventually([&] { return Shot("desktop-7-zoomed.png").Ink(OnScreen(kView)).Width() > dragged.Width() + 10; }, 5s));
}

TEST_F(DesktopProgram, TrackerDrawsAndMovesTheSelection) {
  ASSERT_FALSE(s_picture.empty());
  At(kCut, "click 1");
  At({150, 250}, "mousedown 1");
  for (int step = 1; step <= 5; ++step) At({150 + 40 * step, 250 + 30 * step}, "");
  At({350, 400}, "mouseup 1");
  Shot cut("desktop-8-cut.png");
  // Outside the selection the view is dimmed; its frame is drawn in blue.
  EXPECT_LT((cut.At(Origin().x + 40, Origin().y + 130) >> 16) & 0xFF, 240u);
  EXPECT_GT(cut.Count(OnScreen({140, 240, 360, 410}), FrameBlue), 300);

  At({250, 325}, "mousedown 1");
  for (int step = 1; step <= 3; ++step) At({250 + 20 * step, 325 + 10 * step}, "");
  At({310, 355}, "mouseup 1");
  Shot moved("desktop-9-selection-moved.png");
  EXPECT_GT(moved.Count(OnScreen({200, 270, 420, 440}), FrameBlue), 300);
  EXPECT_LT(moved.Count(OnScreen({140, 240, 200, 270}), FrameBlue), 20) << "the frame left its old corner";
  At(kMove, "click 1");
  EXPECT_TRUE(Eventually([] { return Shot("desktop-10-move-mode.png").At(Origin().x + 40, Origin().y + 130) == 0xFFFFFF; }, 3s))
      << "back in move mode, nothing dimmed";
}

TEST_F(DesktopProgram, MenuDropsBelowItsButtonAndHidesOnAClickElsewhere) {
  At(kMenu, "click 1");
  std::string menu;
  ASSERT_TRUE(Eventually([&] { return !(menu = RunCommand("xdotool search --onlyvisible --name ^MainMenuWnd$")).empty(); }, 5s));
  menu = menu.substr(0, menu.find('\n'));
  const std::string geometry = RunCommand("xdotool getwindowgeometry " + menu);
  EXPECT_NE(geometry.find("Position: " + std::to_string(Origin().x + 961) + "," + std::to_string(Origin().y + 35)),
            std::string::npos)
      << geometry;
  Shot("desktop-11-menu.png");
  At({120, 40}, "click 1");
  EXPECT_TRUE(Eventually([] { return RunCommand("xdotool search --onlyvisible --name ^MainMenuWnd$").empty(); }, 5s));
}

TEST_F(DesktopProgram, SecondStartBringsTheMinimisedWindowBack) {
  // xdotool's search gives up when a window goes while it looks: ask again.
  std::string id;
  ASSERT_TRUE(Eventually([&] { return !(id = WindowId()).empty(); }, 5s));
  At(kMinimise, "click 1");
  ASSERT_TRUE(Eventually([&] { return RunCommand("xprop -id " + id + " _NET_WM_STATE").find("HIDDEN") != std::string::npos; }, 5s));
  Shot("desktop-12-minimised.png");
  const pid_t second = SpawnProgram({g_program.string()});
  EXPECT_EQ(WaitForExit(second, 10s), 0);
  ASSERT_TRUE(Eventually([&] { return RunCommand("xprop -id " + id + " _NET_WM_STATE").find("HIDDEN") == std::string::npos; }, 5s));
  EXPECT_NE(RunCommand("xwininfo -id " + id).find("IsViewable"), std::string::npos);
  Shot("desktop-13-restored.png");
}

TEST_F(DesktopProgram, ASecondStartHandsItsPictureToTheRunningWindow) {
  // xdotool's search gives up when a window goes while it looks: ask again.
  std::string id;
  ASSERT_TRUE(Eventually([&] { return !(id = WindowId()).empty(); }, 5s));
  const RECT before = Shot("desktop-14-before-handover.png").Ink(OnScreen(kView));
  // A folder and a name in GBK, as archives made on other systems unpack them: not UTF-8.
  const fs::path folder = g_home->path() / "pictures" / "\xB2\xE2\xCA\xD4";
  fs::create_directories(folder);
  ASSERT_TRUE(RenderTextPicture(folder / "\xD5\xD5 \xC6\xAC.PNG", {"Handed", "Over", "By Path"}, {.fontPixels = 60}));
  At(kMinimise, "click 1");
  ASSERT_TRUE(Eventually([&] { return RunCommand("xprop -id " + id + " _NET_WM_STATE").find("HIDDEN") != std::string::npos; }, 5s));
  // A path relative to the second start's own folder.
  const pid_t second = SpawnProgram({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" \"$3\"", "sh", folder.string(),
                                     g_program.string(), "\xD5\xD5 \xC6\xAC.PNG"});
  EXPECT_EQ(WaitForExit(second, 10s), 0);
  ASSERT_TRUE(Eventually([&] { return RunCommand("xprop -id " + id + " _NET_WM_STATE").find("HIDDEN") == std::string::npos; }, 5s));
  EXPECT_TRUE(Eventually([&] {
    const RECT now = Shot("desktop-15-handed-over.png").Ink(OnScreen(kView));
    return !now.IsEmpty() && now.Height() > before.Height() + 20;
  }, 5s)) << "the taller picture is shown";
  // Its result lands beside it under the name's own bytes.
  At(kStart, "click 1");
  const fs::path result = folder / "\xD5\xD5 \xC6\xAC.txt";
  ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 60s));
  EXPECT_EQ(ReadFileBytes(result), "Handed\r\nOver\r\nBy Path\r\n");
}

TEST_F(DesktopProgram, APdfIsShownPageByPageAndRecognisedWhole) {
  const fs::path folder = g_home->path() / "documents";
  fs::create_directories(folder);
  ASSERT_TRUE(RenderTextPicture(folder / "one.png", {"First Page", "Of Two"}, {.fontPixels = 60}));
  ASSERT_TRUE(RenderTextPicture(folder / "two.png", {"Second Page"}, {.fontPixels = 60}));
  const fs::path pdf = folder / "letter.pdf";
  RunCommand("img2pdf --imgsize 96dpi '" + (folder / "one.png").string() + "' '" + (folder / "two.png").string() +
             "' -o '" + pdf.string() + "'");
  ASSERT_TRUE(fs::exists(pdf));
  const pid_t second = SpawnProgram({g_program.string(), pdf.string()});
  EXPECT_EQ(WaitForExit(second, 10s), 0);
  // "上一页", the page count and "下一页" stand left of the view's tools.
  constexpr RECT kPageControls{30, 578, 190, 602};
  constexpr POINT kNextPage{159, 590};
  ASSERT_TRUE(Eventually([&] { return !Shot("desktop-16-pdf-first-page.png").Ink(OnScreen(kPageControls)).IsEmpty(); }, 10s));
  const RECT first = Shot("desktop-16-pdf-first-page.png").Ink(OnScreen(kView));
  At(kNextPage, "click 1");
  EXPECT_TRUE(Eventually([&] {
    const RECT now = Shot("desktop-17-pdf-second-page.png").Ink(OnScreen(kView));
    return !now.IsEmpty() && now.Height() + 20 < first.Height();
  }, 10s)) << "the second page, of one line, is shown";
  At(kStart, "click 1");
  const fs::path result = folder / "letter.txt";
  ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 120s));
  EXPECT_EQ(ReadFileBytes(result), "First Page\r\nOf Two\r\n\r\nSecond Page\r\n");
}

TEST_F(DesktopProgram, StartedWithAPictureItShowsIt) {
  At(kClose, "click 1");
  EXPECT_EQ(WaitForExit(s_pid, 10s), 0);
  // The picture handed over before, by its GBK name.
  s_pid = SpawnProgram(
      {g_program.string(), (g_home->path() / "pictures" / "\xB2\xE2\xCA\xD4" / "\xD5\xD5 \xC6\xAC.PNG").string()});
  ASSERT_TRUE(Eventually([] { return !WindowId().empty(); }, 20s));
  EXPECT_TRUE(Eventually([] { return !Shot("desktop-16-started-with-picture.png").Ink(OnScreen(kView)).IsEmpty(); }, 10s));
  At(kClose, "click 1");
  EXPECT_EQ(WaitForExit(s_pid, 10s), 0);
  s_pid = -1;
}

}  // namespace
