// The message dialog on a real X display (its own Xvfb): shown over the main window's layout,
// centred, without a task-bar entry, confirmed with a real click through xdotool. The screenshot
// stays in the build folder for a look.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "client/ui/common_dlg.h"
#include "client/ui/message_dialogs.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "tests/client/ui/layout_wnd.h"
#include "tests/support/screen_shot.h"
#include "tests/support/xvfb.h"

namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

bool NotWhite(std::uint32_t p) { return p != 0xFFFFFF; }
// Blue clearly leads red.
bool Bluish(std::uint32_t p) { return (p & 0xFF) > ((p >> 16) & 0xFF) + 40; }

RECT Offset(RECT rc, const RECT& by) {
  return {rc.left + by.left, rc.top + by.top, rc.right + by.left, rc.bottom + by.top};
}

// What the test sees while the dialog is up, gathered inside its modal loop.
struct Observed {
  std::string xid, geometry, netState;
  RECT dialog{}, icon{}, title{}, text{}, button{};
  int ticks = 0;
  bool clicked = false;
  std::unique_ptr<ScreenShot> shot;  // taken while the dialog shows
};

gboolean Observe(gpointer data) {
  auto* seen = static_cast<Observed*>(data);
  const HWND dlg = GetFocus();
  if (!dlg || GetWindowText(dlg) != L"CommonDlg") return G_SOURCE_CONTINUE;
  if (seen->xid.empty()) {
    seen->xid = FirstLine(RunCommand("xdotool search --onlyvisible --name ^CommonDlg$"));
    return G_SOURCE_CONTINUE;
  }
  if (++seen->ticks < 5) return G_SOURCE_CONTINUE;  // let it be drawn
  seen->geometry = RunCommand("xdotool getwindowgeometry " + seen->xid);
  seen->netState = RunCommand("xprop -id " + seen->xid + " _NET_WM_STATE");
  seen->shot = std::make_unique<ScreenShot>(PELORN_DESKTOP_SHOT);
  GetWindowRect(dlg, &seen->dialog);
  seen->icon = uitest::GetRect(dlg, L"ico");
  seen->title = uitest::GetRect(dlg, L"msgtitle");
  seen->text = uitest::GetRect(dlg, L"msgtext");
  seen->button = uitest::GetRect(dlg, L"msgconfirmbtn");
  const int x = (seen->button.left + seen->button.right) / 2, y = (seen->button.top + seen->button.bottom) / 2;
  // Asynchronous: the click has to reach the dialog through this very loop.
  seen->clicked = g_spawn_command_line_async(
      ("xdotool mousemove --window " + seen->xid + " " + std::to_string(x) + " " + std::to_string(y) + " click 1")
          .c_str(),
      nullptr);
  return G_SOURCE_REMOVE;
}

TEST(DesktopDialog, MessageOverTheMainWindowIsCentredAndConfirmedWithAClick) {
  ASSERT_TRUE(InitUI(UiBackendKind::Gtk)) << "no X display";
  LayoutWnd mainWnd(L"mainwnd.xml");
  ASSERT_NE(mainWnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, 0), nullptr);
  SetWindowPos(mainWnd, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(uitest::WaitUntil([] { return !RunCommand("xdotool search --onlyvisible --name ^PelornOCR").empty(); }));
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));

  Observed seen;
  const guint observer = g_timeout_add(100, Observe, &seen);
  // Should the click never arrive, the dialog goes anyway and the test fails below.
  const guint guard = g_timeout_add_seconds(
      30,
      [](gpointer) -> gboolean {
        if (HWND dlg = GetFocus(); dlg && GetWindowText(dlg) == L"CommonDlg") PostMessage(dlg, WM_CLOSE, 0, 0);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  const DialogAnswer result = ShowUnsupportedFormatMessage(mainWnd);
  g_source_remove(guard);
  if (!seen.clicked) g_source_remove(observer);

  ASSERT_TRUE(seen.clicked) << "the dialog never showed on the display";
  EXPECT_EQ(result, DialogAnswer::kConfirm) << "the click did not confirm the dialog";

  // Centred over the main window's client area, at its layout size, with no task-bar entry.
  const int left = 60 + (1120 - 400) / 2, top = 40 + (720 - 180) / 2;
  EXPECT_NE(seen.geometry.find("Position: " + std::to_string(left) + "," + std::to_string(top)), std::string::npos)
      << seen.geometry;
  EXPECT_NE(seen.geometry.find("Geometry: 400x180"), std::string::npos) << seen.geometry;
  EXPECT_NE(seen.netState.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << seen.netState;

  ASSERT_TRUE(seen.shot && seen.shot->ok());
  const ScreenShot& shot = *seen.shot;
  const RECT dialog{left, top, left + 400, top + 180};
  EXPECT_EQ(shot.At(dialog.left + 20, dialog.top + 20), 0xFFFFFFu);  // the dialog's white
  EXPECT_GT(shot.Count(Offset(seen.icon, dialog), Bluish), 48 * 48 / 4);     // the icon
  EXPECT_GT(shot.Count(Offset(seen.title, dialog), NotWhite), 30);               // "温馨提示"
  EXPECT_GT(shot.Count(Offset(seen.text, dialog), NotWhite), 60);                // the message
  EXPECT_GT(shot.Count(Offset(seen.button, dialog), Bluish), 90 * 36 / 2);   // the confirm button
  std::printf("screenshot: %s\n", PELORN_DESKTOP_SHOT);
  DestroyWindow(mainWnd);
}

}  // namespace
