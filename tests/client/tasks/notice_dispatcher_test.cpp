/*
 * Checks that a notice posted through NoticeDispatcher reaches the controller's OnNotice before
 * Post returns, once and on the calling thread. It also checks that ConverCtrl passes on only
 * notices with a status, and only while a handler is set.
 */
#include "client/tasks/notice_dispatcher.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "client/tasks/conver_ctrl.h"

namespace {

struct RecordingCtrl : BaseCtrl {
  void OnNotice(ConvertNotice& notice) override {
    codes.push_back(notice.code);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<ConvertState> codes;
  std::vector<std::thread::id> threads;
};

TEST(NoticeDispatcherTest, RunsTheHandlerOnceOnThePostingThread) {
  NoticeDispatcher dispatcher;
  RecordingCtrl ctrl;
  ConvertStatus status;
  for (ConvertState code : {ConvertState::kWaiting, ConvertState::kRunning, ConvertState::kRunning, ConvertState::kDone}) {
    ConvertNotice notice{code, &status};
    const std::size_t before = ctrl.codes.size();
    dispatcher.Post(ctrl, notice);
    EXPECT_EQ(ctrl.codes.size(), before + 1);
  }
  EXPECT_EQ(ctrl.codes, (std::vector<ConvertState>{ConvertState::kWaiting, ConvertState::kRunning, ConvertState::kRunning, ConvertState::kDone}));

  // The recording vectors have no lock. This works because the main thread touches them again only
  // after join().
  std::thread other([&] {
    ConvertNotice notice{ConvertState::kFailed, &status};
    dispatcher.Post(ctrl, notice);
    EXPECT_EQ(ctrl.threads.back(), std::this_thread::get_id());
  });
  other.join();
  EXPECT_EQ(ctrl.codes.size(), 5u);
  EXPECT_EQ(ctrl.threads.front(), std::this_thread::get_id());
}

TEST(ConverCtrlTest, PassesNoticesWithAStatusToTheHandler) {
  ConverCtrl ctrl;
  std::vector<int> seen;
  ctrl.SetStatusHandler([&](ConvertNotice& notice) { seen.push_back(notice.status->itemId); });
  ConvertStatus status;
  status.itemId = 7;
  ctrl.Notify(ConvertState::kRunning, status);
  // The handler dereferences status, so letting this notice through would crash. The later kDone
  // notice is dropped because the handler has been cleared, leaving a single 7.
  ConvertNotice orphan{ConvertState::kRunning, nullptr};
  ctrl.OnNotice(orphan);
  ctrl.SetStatusHandler(nullptr);
  ctrl.Notify(ConvertState::kDone, status);
  EXPECT_EQ(seen, std::vector<int>{7});
}

}  // namespace
