// Messages across threads and nested loops, headless.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"

namespace {

constexpr UINT UM_PING = WM_USER + 1;
constexpr UINT UM_ACT = WM_USER + 2;

// A plain window: answers UM_PING with wParam + 1, runs `act` on UM_ACT, counts timer ticks.
class FnWnd : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"FnWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == UM_PING) {
      ranOnInterfaceThread = IsInterfaceThread();
      ++handled;
      return static_cast<LRESULT>(wParam + 1);
    }
    if (uMsg == UM_ACT && act) {
      act();
      return 1;
    }
    if (uMsg == WM_TIMER) ticks.push_back(static_cast<int>(wParam));
    if (uMsg == WM_SHOWWINDOW) shown = wParam != 0;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  HWND Make(HWND owner = nullptr) { return Create(owner, L"fn", WS_POPUP, 0, 0, 0, 10, 10); }
  std::atomic<bool> ranOnInterfaceThread{false};
  std::atomic<int> handled{0};
  std::vector<int> ticks;  // timer ids
  std::atomic<bool> shown{false};
  std::function<void()> act;
};

void WaitVisible(const FnWnd& wnd) {
  // Workers may not ask windows about themselves; the window's own flag is enough.
  while (!wnd.shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitUI(UiBackendKind::Headless)); }
};

TEST_F(MessagesTest, SendFromWorkerReturnsTheResultAfterTheInterfaceThreadRanIt) {
  FnWnd wnd;
  ASSERT_NE(wnd.Make(), nullptr);
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(wnd, UM_PING, 41, 0);
    done = true;
  });
  // The worker stays blocked while the interface thread does not run its loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  EXPECT_EQ(wnd.handled, 0);
  ASSERT_TRUE(uitest::WaitUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(wnd.ranOnInterfaceThread);
  // On the interface thread a send is a direct call.
  EXPECT_EQ(SendMessage(wnd, UM_PING, 1, 0), 2);
}

TEST_F(MessagesTest, SendingToAGoneWindowReturnsZeroAtOnce) {
  auto* wnd = new FnWnd();
  HWND hwnd = wnd->Make();
  delete wnd;
  EXPECT_FALSE(IsWindow(hwnd));
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(hwnd, UM_PING, 1, 0); });
  worker.join();  // would hang if the send waited for the interface thread
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(PostMessage(hwnd, UM_PING, 1, 0));
  EXPECT_EQ(SendMessage(hwnd, UM_PING, 1, 0), 0);
}

TEST_F(MessagesTest, PendingSendsReturnZeroWhenTheWindowGoes) {
  FnWnd target;
  HWND hwnd = target.Make();
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(hwnd, UM_PING, 1, 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  DestroyWindow(hwnd);  // before the loop ever served the send
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(target.handled, 0);
}

TEST_F(MessagesTest, NestedModalLoopServesSentMessagesAndReturnsTheCloseResult) {
  FnWnd owner, dialog;
  owner.Make();
  ShowWindow(owner, SW_SHOW);
  dialog.Make(owner);
  bool ownerEnabledDuringModal = true;
  owner.act = [&] {
    ownerEnabledDuringModal = IsWindowEnabled(owner);
    PostMessage(dialog, WM_CLOSE, 42, 0);
  };
  std::thread worker([&] {
    WaitVisible(dialog);
    EXPECT_EQ(SendMessage(owner, UM_PING, 9, 0), 10);  // served inside the dialog's loop
    SendMessage(owner, UM_ACT, 0, 0);
  });
  const UINT result = dialog.ShowModal();
  worker.join();
  EXPECT_EQ(result, 42u);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(ownerEnabledDuringModal);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessagesTest, QuitEndsNestedLoopsThenTheOuterLoop) {
  FnWnd starter, outer, inner;
  starter.Make();
  outer.Make(starter);
  inner.Make(outer);
  std::vector<std::string> order;
  starter.act = [&] {
    outer.ShowModal();
    order.push_back("outer ended");
  };
  outer.act = [&] {
    inner.ShowModal();
    order.push_back("inner ended");
  };
  inner.act = [] { PostQuitMessage(7); };
  PostMessage(starter, UM_ACT);
  PostMessage(outer, UM_ACT);
  std::thread worker([&] {
    WaitVisible(inner);
    SendMessage(inner, UM_ACT);  // quit, sent into the innermost loop
  });
  const int code = MessageLoop();
  worker.join();
  EXPECT_EQ(code, 7);
  EXPECT_EQ(order, (std::vector<std::string>{"inner ended", "outer ended"}));
  EXPECT_TRUE(IsWindow(inner));  // quitting ends loops, not windows
  EXPECT_FALSE(IsQuitPending());
}

TEST_F(MessagesTest, TimersTickOnTheVirtualClockInTimeOrderUntilKilled) {
  FnWnd wnd;
  wnd.Make();
  ASSERT_TRUE(SetTimer(wnd, 3, 30));
  ASSERT_TRUE(SetTimer(wnd, 4, 50));
  uitest::WaitUntil([] { return false; }, std::chrono::milliseconds(80));
  EXPECT_TRUE(wnd.ticks.empty());  // real time does not move the virtual clock
  uitest::AdvanceTime(std::chrono::milliseconds(29));
  EXPECT_TRUE(wnd.ticks.empty());
  uitest::AdvanceTime(std::chrono::milliseconds(91));  // now 120: 30, 50, 60, 90, 100, 120
  EXPECT_EQ(wnd.ticks, (std::vector<int>{3, 4, 3, 3, 4, 3}));
  ASSERT_TRUE(KillTimer(wnd, 3));
  ASSERT_TRUE(SetTimer(wnd, 4, 10));  // set again: counts from now
  wnd.ticks.clear();
  uitest::AdvanceTime(std::chrono::milliseconds(25));
  EXPECT_EQ(wnd.ticks, (std::vector<int>{4, 4}));
  EXPECT_FALSE(KillTimer(wnd, 3));
  DestroyWindow(wnd);
  wnd.ticks.clear();
  uitest::AdvanceTime(std::chrono::milliseconds(100));  // a gone window's timers go with it
  EXPECT_TRUE(wnd.ticks.empty());
}

}  // namespace
