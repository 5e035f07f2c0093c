// The sample window on a real X display (its own Xvfb), driven with xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kit/ui/backend.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/kit/ui/sample_window.h"
#include "tests/support/xvfb.h"

namespace {

const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUI(UiBackendKind::Gtk)) << "no X display";
    ASSERT_FALSE(IsHeadlessUI());
    ASSERT_NE(wnd.Create(nullptr, L"kit-ui-desktop-test", UI_WNDSTYLE_FRAME, 0), nullptr);
    MoveWindow(wnd, 100, 80, 400, 300);
    // Wait until X knows the window, then take its id.
    ASSERT_TRUE(uitest::WaitUntil([&] {
      xid = RunCommand("xdotool search --onlyvisible --name kit-ui-desktop-test");
      return !xid.empty();
    }));
    xid = xid.substr(0, xid.find('\n'));
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  }
  void TearDown() override {
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  // Clicks the window at a point in its client area.
  void ClickAt(POINT pt) {
    RunCommand("xdotool mousemove --window " + xid + " " + std::to_string(pt.x) + " " + std::to_string(pt.y) +
        " click 1");
  }
  SampleWnd wnd;
  std::string xid;
};

TEST_F(DesktopTest, OpensAtItsLayoutSize) {
  const std::string geometry = RunCommand("xdotool getwindowgeometry " + xid);
  EXPECT_NE(geometry.find("Geometry: 400x300"), std::string::npos) << geometry;
}

TEST_F(DesktopTest, AClickOnANamedButtonReachesOnClick) {
  const RECT rc = uitest::GetRect(wnd, L"okbtn");
  ClickAt({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  EXPECT_TRUE(uitest::WaitUntil([&] {
    return std::find(wnd.log.begin(), wnd.log.end(), L"click:okbtn") != wnd.log.end();
  }));
}

TEST_F(DesktopTest, ARealDoubleClickArrivesAsDownUpDoubleClickUp) {
  // Three quick clicks: the second press is the double click, the third a new press.
  RunCommand("xdotool mousemove --window " + xid + " 350 50 click --repeat 3 --delay 80 1");
  uitest::WaitUntil([&] { return wnd.buttons.size() >= 6; }, std::chrono::seconds(3));
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(wnd.buttons, (std::vector<std::wstring>{L"down", L"up", L"dblclk", L"up", L"down", L"up"}));
}

TEST_F(DesktopTest, CaptureKeepsThePointerOutsideTheWindowUntilReleased) {
  RECT rc;
  GetWindowRect(wnd, &rc);
  RunCommand("xdotool mousemove " + std::to_string(rc.left + 350) + " " + std::to_string(rc.top + 50));
  ASSERT_TRUE(uitest::WaitUntil([&] { return !wnd.moves.empty(); }, std::chrono::seconds(3))) << rc.left << "," << rc.top;
  // No button is held, so only a real grab brings the moves outside the window here.
  SetCapture(wnd);
  const POINT outside{rc.right + 150, rc.bottom + 100};
  RunCommand("xdotool mousemove " + std::to_string(outside.x) + " " + std::to_string(outside.y));
  const POINT expected{outside.x - rc.left, outside.y - rc.top};
  EXPECT_TRUE(uitest::WaitUntil([&] { return wnd.moves.back() == expected; }, std::chrono::seconds(3)));
  ReleaseCapture();
  wnd.moves.clear();
  RunCommand("xdotool mousemove " + std::to_string(outside.x + 50) + " " + std::to_string(outside.y + 50));
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(wnd.moves.empty());
}

TEST_F(DesktopTest, RichEditTextCanBeSelectedAndCopied) {
  const RECT rc = uitest::GetRect(wnd, L"resulttext");
  ClickAt({rc.left + 20, rc.top + 10});
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  RunCommand("xdotool key --window " + xid + " ctrl+a ctrl+c");
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  std::string copied;
  ASSERT_TRUE(uitest::WaitUntil([&] {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    copied = text ? text : "";
    g_free(text);
    return !copied.empty();
  }));
  EXPECT_EQ(Utf8ToWide(copied), L"识别结果：第一行\nsecond line");
}

// The colour of a screen pixel, from a screenshot of the whole screen.
std::uint32_t ScreenPixel(int x, int y) {
  const auto shot = std::filesystem::temp_directory_path() / "kit_ui_desktop_pixel.png";
  RunCommand("import -window root " + shot.string());
  cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
  std::uint32_t pixel = 0;
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS)
    pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png) +
                                                   y * cairo_image_surface_get_stride(png) + x * 4);
  cairo_surface_destroy(png);
  std::filesystem::remove(shot);
  return pixel & 0xFFFFFF;
}

TEST_F(DesktopTest, ChildWindowsAreDrawnInsideTheirParent) {
  SampleWnd child;
  ASSERT_NE(child.Create(wnd, L"child", UI_WNDSTYLE_CHILD, 0, 20, 150, 200, 100), nullptr);
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  RECT screen;
  GetWindowRect(child, &screen);
  EXPECT_EQ(ScreenPixel(screen.left + 100, screen.top + 10), 0x2e343du);  // the child's title bar
  ShowWindow(child, SW_HIDE);
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_NE(ScreenPixel(screen.left + 100, screen.top + 10), 0x2e343du);
}

// A window that fills itself with one colour.
class ColourWnd : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"ColourWnd"; }
  void PaintWindow(cairo_t* cr, const RECT&) override {
    cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    cairo_paint(cr);
  }
  std::uint32_t colour = 0x3a7bd5;
};

TEST_F(DesktopTest, UpdateWindowPaintsBeforeItReturns) {
  ColourWnd view;
  ASSERT_NE(view.Create(nullptr, L"colour", WS_POPUP | WS_VISIBLE, 0, 600, 500, 100, 100), nullptr);
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
  ASSERT_EQ(ScreenPixel(650, 550), 0x3a7bd5u);
  view.colour = 0xd53a3a;
  InvalidateRect(view, nullptr);
  UpdateWindow(view);
  EXPECT_EQ(ScreenPixel(650, 550), 0xd53a3au);  // the loop has not run since
}

TEST_F(DesktopTest, APopupOverAWhiteWindowKeepsAVisibleEdgeWithoutACompositor) {
  ASSERT_FALSE(kitui::GetBackend().Composited());
  SampleWnd menu(L"popup.xml");
  ASSERT_NE(menu.Create(wnd, L"menu", WS_POPUP, 0), nullptr);
  RECT owner;
  GetWindowRect(wnd, &owner);
  MoveWindow(menu, owner.left + 250, owner.top + 160, 120, 80);
  ShowWindow(menu, SW_SHOWNOACTIVATE);
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
  const int x = owner.left + 250, y = owner.top + 200;
  EXPECT_NEAR(ScreenPixel(x, y) & 0xFF, 0xC7, 2);       // the border, in the shadow's colour
  EXPECT_EQ(ScreenPixel(x - 1, y), 0xFFFFFFu);          // the white window beside it
  EXPECT_EQ(ScreenPixel(x + 20, y + 20), 0xFFFFFFu);    // the pop-up's white inside
}

TEST_F(DesktopTest, TheIconReachesTheDesktop) {
  ASSERT_TRUE(wnd.SetIcon(L"img\\btn.png"));
  std::string icon;
  EXPECT_TRUE(uitest::WaitUntil([&] {
    icon = RunCommand("xprop -id " + xid + " _NET_WM_ICON");
    return icon.find("Icon (270 x 30)") != std::string::npos;
  }, std::chrono::seconds(3))) << icon.substr(0, 80);
}

TEST_F(DesktopTest, TheDesktopMinimisingAndRestoringIsTracked) {
  ASSERT_FALSE(IsIconic(wnd));
  // A window manager minimises a window by unmapping it and restores it by mapping it.
  RunCommand("xdotool windowunmap " + xid);
  EXPECT_TRUE(uitest::WaitUntil([&] { return IsIconic(wnd); }, std::chrono::seconds(3)));
  RunCommand("xdotool windowmap " + xid);
  EXPECT_TRUE(uitest::WaitUntil([&] { return !IsIconic(wnd); }, std::chrono::seconds(3)));
}

TEST_F(DesktopTest, ADisabledWindowDisablesTheNativeWidgetsOfItsChildWindows) {
  SampleWnd child;
  ASSERT_NE(child.Create(wnd, L"child", UI_WNDSTYLE_CHILD, 0, 20, 150, 300, 100), nullptr);
  GtkWidget* entry = gtk_entry_new();
  ASSERT_TRUE(PlaceForeignWidget(child, entry, {10, 40, 210, 70}, true));
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  auto typeInto = [&](const char* text) {
    RunCommand("xdotool mousemove --window " + xid + " 130 205 click 1");
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    RunCommand(std::string("xdotool type --delay 20 ") + text);
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  };
  EnableWindow(wnd, false);
  EXPECT_FALSE(gtk_widget_is_sensitive(entry));
  typeInto("no");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "");
  EnableWindow(wnd, true);
  EXPECT_TRUE(gtk_widget_is_sensitive(entry));
  typeInto("yes");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "yes");
}

// With no window manager the desktop reports focus changes after the program has moved on; a
// modal window opened right after its owner must still end up with the focus, and the reports
// must die out instead of starving the loop's quieter work (a web view's messages among it).
TEST_F(DesktopTest, AModalOpenedRightAfterItsOwnerKeepsTheFocusAndTheLoopGoesQuiet) {
  SampleWnd owner, modal;
  ASSERT_NE(owner.Create(nullptr, L"owner", UI_WNDSTYLE_FRAME, 0), nullptr);
  ASSERT_NE(modal.Create(owner, L"modal", UI_WNDSTYLE_FRAME, 0), nullptr);
  bool quiet = false, stillMoving = true;
  HWND focus = nullptr, shown = nullptr;
  uitest::OnNextModal([&](HWND hwnd) {
    shown = hwnd;
    const guint idle = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer done) {
          *static_cast<bool*>(done) = true;
          return G_SOURCE_REMOVE;
        },
        &quiet, nullptr);
    quiet = uitest::WaitUntil([&] { return quiet; });
    if (!quiet) g_source_remove(idle);
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    owner.log.clear();
    modal.log.clear();
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
    stillMoving = !owner.log.empty() || !modal.log.empty();
    focus = GetFocus();
    PostMessage(hwnd, WM_CLOSE, 1);
  });
  modal.ShowModal();
  EXPECT_TRUE(quiet);
  EXPECT_FALSE(stillMoving);
  EXPECT_EQ(focus, shown);
}

TEST_F(DesktopTest, ScreenshotShowsChineseTextInACjkFont) {
  // The layout's face resolves to a font that has every glyph of the title.
  PangoLayout* layout = pango_layout_new(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  pango_layout_set_font_description(layout, wnd.GetPaintManager().GetFontInfo(1)->desc);
  pango_layout_set_text(layout, "示例窗口", -1);
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  g_object_unref(layout);

  const auto shot = std::filesystem::temp_directory_path() / "kit_ui_desktop_shot.png";
  RunCommand("import -window root " + shot.string());
  cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  RECT screen;
  GetWindowRect(wnd, &screen);
  const RECT title = uitest::GetRect(wnd, L"title");
  int light = 0;
  const unsigned char* data = cairo_image_surface_get_data(png);
  for (int y = screen.top + title.top; y < screen.top + title.bottom; ++y)
    for (int x = screen.left + title.left; x < screen.left + title.right; ++x) {
      const auto p = *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(png) + x * 4);
      if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200) ++light;
    }
  cairo_surface_destroy(png);
  // White strokes of four CJK glyphs on the dark title bar.
  EXPECT_GT(light, 40);
  std::filesystem::remove(shot);
}

// Last: it runs a compositor on the display for its own duration.
TEST_F(DesktopTest, WithACompositorAPopupCastsItsShadowInsteadOfABorder) {
  pid_t compositor = -1;
  char* argv[] = {const_cast<char*>("xcompmgr"), nullptr};
  ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(uitest::WaitUntil([] { return kitui::GetBackend().Composited(); }, std::chrono::seconds(5)));
  {
    SampleWnd menu(L"popup.xml");
    ASSERT_NE(menu.Create(wnd, L"menu", WS_POPUP, 0), nullptr);
    RECT owner;
    GetWindowRect(wnd, &owner);
    MoveWindow(menu, owner.left + 250, owner.top + 160, 120, 80);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(700));
    RECT rc;
    GetWindowRect(menu, &rc);
    EXPECT_EQ(rc, (RECT{owner.left + 250, owner.top + 160, owner.left + 370, owner.top + 240}));  // the shadow is not in it
    EXPECT_EQ(ScreenPixel(rc.left, rc.top + 40), 0xFFFFFFu);  // no border: the pop-up's own white edge
    // Below it (shifted down by 3) the shadow: darkest next to the pop-up, gone 6 pixels down.
    const int x = rc.left + 60;
    const std::uint32_t near = ScreenPixel(x, rc.bottom) & 0xFF, far = ScreenPixel(x, rc.bottom + 6) & 0xFF;
    EXPECT_NEAR(near, 0xC7, 6);
    EXPECT_EQ(far, 0xFFu);
  }
  kill(compositor, SIGTERM);
  waitpid(compositor, nullptr, 0);
  EXPECT_TRUE(uitest::WaitUntil([] { return !kitui::GetBackend().Composited(); }, std::chrono::seconds(5)));
}

}  // namespace
