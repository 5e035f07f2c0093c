// The test driver on real headless windows: mouse gestures routed as the desktop routes them,
// modal windows acted on as they open, windows found by class or title, painting on demand.
#include <gtest/gtest.h>

#include <cairo.h>

#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "tests/kit/ui/sample_window.h"

namespace {

using Buttons = std::vector<std::wstring>;

// A window without a layout that takes the capture while its left button is down (as a
// rubber-band tracker does) and counts what it paints.
class TrackerWnd : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"TrackerWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (uMsg == WM_LBUTTONDOWN) {
      SetCapture(m_hWnd);
      downs.push_back(pt);
    } else if (uMsg == WM_MOUSEMOVE) {
      moves.push_back(pt);
    } else if (uMsg == WM_LBUTTONUP) {
      ReleaseCapture();
      ups.push_back(pt);
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void PaintWindow(cairo_t*, const RECT& rcPaint) override { painted.push_back(rcPaint); }
  std::vector<POINT> downs, moves, ups;
  std::vector<RECT> painted;
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
    ASSERT_NE(wnd.Create(nullptr, L"sample", UI_WNDSTYLE_FRAME, 0), nullptr);
  }
  void TearDown() override {
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  SampleWnd wnd;
};

TEST_F(DriverTest, GesturesArriveInTheOrderOfTheDesktop) {
  ASSERT_TRUE(uitest::DoubleClick(wnd, L"okbtn"));
  EXPECT_EQ(wnd.buttons, (Buttons{L"down", L"up", L"dblclk", L"up"}));
  wnd.buttons.clear();
  ASSERT_TRUE(uitest::RightClick(wnd, L"okbtn"));
  EXPECT_EQ(wnd.buttons, (Buttons{L"rdown", L"rup"}));
  EXPECT_FALSE(uitest::DoubleClick(wnd, L"nosuchcontrol"));
  EXPECT_FALSE(uitest::RightClick(wnd, L"floatbtn"));  // on a tab that is not shown
}

TEST_F(DriverTest, ADragKeepsGoingToTheCapturingWindowOutsideIt) {
  TrackerWnd tracker;
  ASSERT_NE(tracker.Create(wnd, L"tracker", UI_WNDSTYLE_CHILD, 0, 50, 50, 100, 100), nullptr);
  ShowWindow(tracker, SW_SHOW);
  ASSERT_TRUE(uitest::Drag(tracker, {10, 10}, {250, -40}));  // out over the parent and beyond
  ASSERT_EQ(tracker.downs.size(), 1u);
  ASSERT_FALSE(tracker.moves.empty());
  EXPECT_EQ(tracker.moves.back(), (POINT{250, -40}));
  EXPECT_EQ(tracker.ups, std::vector<POINT>{(POINT{250, -40})});
  EXPECT_TRUE(wnd.moves.empty());  // the parent under the pointer saw none of it
  EXPECT_EQ(GetCapture(), nullptr);
  // Without a capture the moves go to the window under the pointer.
  tracker.moves.clear();
  ASSERT_TRUE(uitest::Drag(wnd, {20, 200}, {300, 200}));
  EXPECT_TRUE(tracker.moves.empty());
  EXPECT_FALSE(wnd.moves.empty());
}

TEST_F(DriverTest, AControlCoveredByASiblingWindowIsNotReached) {
  const RECT ok = uitest::GetRect(wnd, L"okbtn");
  TrackerWnd cover;
  ASSERT_NE(cover.Create(wnd, L"cover", UI_WNDSTYLE_CHILD, 0, ok.left, ok.top, ok.Width(), ok.Height()), nullptr);
  ShowWindow(cover, SW_SHOW);
  EXPECT_FALSE(uitest::Click(wnd, L"okbtn"));
  EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), L"click:okbtn"), 0);
  EXPECT_EQ(cover.downs.size(), 1u);  // the covering window took the click, as on a screen
  ShowWindow(cover, SW_HIDE);
  EXPECT_TRUE(uitest::Click(wnd, L"okbtn"));
  EXPECT_EQ(std::count(wnd.log.begin(), wnd.log.end(), L"click:okbtn"), 1);
}

TEST_F(DriverTest, ModalWindowsAreActedOnAsTheirLoopsStart) {
  std::vector<HWND> seen;
  SampleWnd first, second;
  const HWND firstHwnd = first.Create(wnd, L"first", UI_WNDSTYLE_DIALOG, 0);
  const HWND secondHwnd = second.Create(wnd, L"second", UI_WNDSTYLE_DIALOG, 0);
  uitest::OnNextModal([&](HWND hwnd) {
    seen.push_back(hwnd);
    EXPECT_FALSE(IsWindowEnabled(wnd));  // the owner is already blocked
    EXPECT_TRUE(uitest::Click(hwnd, L"closebtn"));
  });
  uitest::OnNextModal([&](HWND hwnd) {
    seen.push_back(hwnd);
    PostMessage(hwnd, WM_CLOSE, 3, 0);
  });
  EXPECT_EQ(first.ShowModal(), 7u);
  EXPECT_EQ(second.ShowModal(), 3u);
  EXPECT_EQ(seen, (std::vector<HWND>{firstHwnd, secondHwnd}));
  EXPECT_TRUE(IsWindowEnabled(wnd));
}

TEST_F(DriverTest, WindowsAreFoundByClassNameOrTitle) {
  SampleWnd dialog;
  TrackerWnd child;
  ASSERT_NE(dialog.Create(wnd, L"对话框", UI_WNDSTYLE_DIALOG, 0), nullptr);
  ASSERT_NE(child.Create(wnd, L"tracker", UI_WNDSTYLE_CHILD, 0, 0, 0, 10, 10), nullptr);
  const struct {
    const wchar_t* className;
    const wchar_t* title;
    HWND expected;
  } cases[] = {
      {L"SampleWnd", L"sample", wnd},   {L"SampleWnd", nullptr, dialog},  // the newest one
      {nullptr, L"对话框", dialog},     {L"", L"sample", wnd},
      {L"TrackerWnd", nullptr, nullptr},  // child windows are not top-level windows
      {L"SampleWnd", L"nosuch", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindWindow(c.className, c.title), c.expected)
        << (c.className ? c.className : L"-") << " " << (c.title ? c.title : L"-");
}

TEST_F(DriverTest, UpdateWindowPaintsThePendingAreaAtOnce) {
  TrackerWnd view;
  ASSERT_NE(view.Create(wnd, L"view", UI_WNDSTYLE_CHILD, 0, 0, 0, 200, 100), nullptr);
  UpdateWindow(view);
  view.painted.clear();
  const RECT a{10, 10, 40, 30}, b{50, 20, 60, 80};
  InvalidateRect(view, &a);
  InvalidateRect(view, &b);
  EXPECT_TRUE(view.painted.empty());
  ASSERT_TRUE(UpdateWindow(view));
  EXPECT_EQ(view.painted, std::vector<RECT>{(RECT{10, 10, 60, 80})});
  ASSERT_TRUE(UpdateWindow(view));  // nothing pending: nothing painted
  EXPECT_EQ(view.painted.size(), 1u);
}

}  // namespace
