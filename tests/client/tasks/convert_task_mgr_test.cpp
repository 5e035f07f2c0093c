/*
 * Queues batch items on a ConvertTaskMgr and checks what its worker threads do with them: order,
 * progress, cancelling, and the paths fixed at queueing time. Notices leave the workers through
 * the one handler set on GetConverCtrl(), which copies them into a mutex-guarded log that the test
 * thread waits on. Once the final notices are in, the tests poll PendingCount() down to zero
 * before they look at the leftovers. The fixture points the global data folder and output settings
 * at a temporary folder, so tests sharing a process must not run side by side.
 */
#include "client/tasks/convert_task_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "tests/kit/image/picture_fixtures.h"

namespace {

using namespace std::chrono_literals;

// Values copied out of a notice while the handler runs. The notice only points to its status, so
// keeping the pointer could show a later progress than the one reported.
struct Recorded {
  int itemId;
  ConvertState code;
  int progress;
};

// Notices as the handler saw them, on the worker thread.
class NoticeLog {
 public:
  // The lock is released before notify_all(), so a woken waiter need not block on it again.
  void Add(const ConvertNotice& notice) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_notices.push_back({notice.status->itemId, notice.code, notice.status->progress});
    }
    m_changed.notify_all();
  }
  // Waits until every item in ids has had its final notice.
  bool WaitForEnds(const std::vector<int>& ids) {
    // The predicate is tested before the first sleep, so notices logged earlier count too. False
    // means 30 seconds passed with at least one id still open; an empty list is true at once.
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, 30s, [&] {
      for (int id : ids) {
        bool ended = false;
        for (const Recorded& r : m_notices) ended |= r.itemId == id && (r.code == ConvertState::kDone || r.code == ConvertState::kFailed);
        if (!ended) return false;
      }
      return true;
    });
  }
  std::vector<Recorded> Of(int itemId) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Recorded> picked;
    for (const Recorded& r : m_notices)
      if (r.itemId == itemId) picked.push_back(r);
    return picked;
  }
  std::vector<Recorded> All() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notices;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Recorded> m_notices;
};

// Polls for at most 300 x 50 ms, about 15 seconds. The condition is evaluated once more for the
// result, so it must be cheap and free of side effects.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 300 && !done(); ++i) std::this_thread::sleep_for(50ms);
  return done();
}

class ConvertTaskMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/convert-tasks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The trailing slash is needed: file and folder names are appended directly, as in
    // g_dataFolder + L"batch/".
    g_dataFolder = Utf8ToWide(dir_ + "/data/");
    g_formatType = 0;
    g_useCustomOutputFolder = false;
    source_ = Utf8ToWide(dir_ + "/");
    // Black for x below 32 and white from there on, so a decodable picture with no text in it.
    ASSERT_TRUE(fixtures::SaveRgb(dir_ + "/pic.png", FIF_PNG, 64, 64,
                                  [](int x, int) { return x < 32 ? 0u : 0xFFFFFFu; }));
  }
  void TearDown() override {
    // The handlers capture locals of the test body, which are gone by the time TearDown runs, so
    // the handler is dropped first.
    GetConverCtrl().SetStatusHandler(nullptr);
    g_useCustomOutputFolder = false;
    g_formatType = 0;
    std::filesystem::remove_all(dir_);
  }
  // Only pic.png exists on disk. Items with other names serve the path checks and need no file
  // behind them.
  BatchFileItem& Item(const std::wstring& fileName = L"pic.png") {
    BatchFileItem& item = items_.emplace_back();
    item.id = NextBatchItemId();
    item.fileName = fileName;
    item.fullPath = source_ + fileName;
    return item;
  }

  std::string dir_;
  std::wstring source_;
  // A list, since tests keep references from earlier Item() calls while adding more, and a vector
  // would move its elements when it grows. As a fixture member it also outlives each test's
  // manager.
  std::list<BatchFileItem> items_;
};

TEST_F(ConvertTaskMgrTest, JobsRunInQueueOrderWithNoticesInOrder) {
  NoticeLog log;
  GetConverCtrl().SetStatusHandler([&](ConvertNotice& notice) { log.Add(notice); });
  ConvertTaskMgr mgr;
  BatchFileItem& first = Item();
  BatchFileItem& second = Item();
  BatchFileItem& third = Item();
  // Task ids count up from 1 in a new manager and are separate from item.id: CancelTask takes the
  // task id, while notices are matched by item id.
  const int id1 = mgr.AddTask(first);
  EXPECT_EQ(mgr.AddTask(second), id1 + 1);
  EXPECT_EQ(mgr.AddTask(third), id1 + 2);
  EXPECT_EQ(id1, 1);
  EXPECT_EQ(third.taskId, id1 + 2);
  ASSERT_TRUE(log.WaitForEnds({first.id, second.id, third.id}));

  // The worker signs in nowhere, so each recognition fails: Waiting, Running..., Failed.
  for (const BatchFileItem* item : {&first, &second, &third}) {
    const std::vector<Recorded> notices = log.Of(item->id);
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices.front().code, ConvertState::kWaiting);
    EXPECT_EQ(notices.back().code, ConvertState::kFailed);
    int progress = 0;
    // Checks everything between the first and last notice. With Waiting, Running, Running, Failed,
    // indexes 1 and 2 are checked; with only two notices the loop does not run. Progress may
    // repeat but not drop.
    for (std::size_t i = 1; i + 1 < notices.size(); ++i) {
      EXPECT_EQ(notices[i].code, ConvertState::kRunning);
      EXPECT_GE(notices[i].progress, progress);
      progress = notices[i].progress;
    }
    EXPECT_EQ(item->status, ConvertState::kRunning);  // the batch page applies the final state
  }
  const std::vector<Recorded> all = log.All();
  // Collapses runs of notices for one item: a, a, b, b, c gives a, b, c. Interleaved jobs would
  // give a, b, a and fail the comparison.
  std::vector<int> order;
  for (const Recorded& r : all)
    if (order.empty() || order.back() != r.itemId) order.push_back(r.itemId);
  EXPECT_EQ(order, (std::vector<int>{first.id, second.id, third.id}));

  // The final notice may arrive while the job still counts as pending, so the temporary folder is
  // examined only after the count is zero. is_empty throws if the folder is absent, so this also
  // requires that it was created.
  EXPECT_TRUE(WaitUntil([&] { return mgr.PendingCount() == 0; }));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/data/batch"));
}

TEST_F(ConvertTaskMgrTest, SeveralWorkersEndEveryJobOnceWithItsReason) {
  NoticeLog log;
  // Three workers can run the handler at the same time, so the map needs a lock of its own.
  std::mutex reasonsLock;
  std::map<int, FailureReason> reasons;
  GetConverCtrl().SetStatusHandler([&](ConvertNotice& notice) {
    // The reason is stored before log.Add, because that call can release WaitForEnds and let the
    // test read the map.
    if (notice.code == ConvertState::kFailed) {
      std::lock_guard<std::mutex> guard(reasonsLock);
      reasons[notice.status->itemId] = notice.status->failure;
    }
    log.Add(notice);
  });
  ConvertTaskMgr mgr(3);
  std::vector<int> ids;
  for (int i = 0; i < 7; ++i) {
    BatchFileItem& item = Item();
    mgr.AddTask(item);
    ids.push_back(item.id);
  }
  ASSERT_TRUE(log.WaitForEnds(ids));
  EXPECT_TRUE(WaitUntil([&] { return mgr.PendingCount() == 0; }));
  for (int id : ids) {
    const std::vector<Recorded> notices = log.Of(id);
    // WaitForEnds proves at least one final notice for each item; the count rules out a second.
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                            [](const Recorded& r) { return r.code == ConvertState::kFailed || r.code == ConvertState::kDone; }),
              1);
    std::lock_guard<std::mutex> guard(reasonsLock);
    // Signed in nowhere, the service cannot be reached.
    EXPECT_TRUE(IsServiceFailure(reasons[id])) << FailureReasonText(reasons[id]);
  }
}

TEST_F(ConvertTaskMgrTest, CancelsWaitingJobsButNotStartedOnes) {
  NoticeLog log;
  std::mutex gateLock;
  std::condition_variable gateChanged;
  bool held = false;
  bool released = false;
  int firstTaskId = 0;
  // -1 is not tried yet, 0 is refused, 1 is cancelled. Atomic because the worker writes it and the
  // test thread reads it.
  std::atomic<int> cancelStarted{-1};
  ConvertTaskMgr mgr;
  BatchFileItem& first = Item();
  BatchFileItem& second = Item();
  BatchFileItem& third = Item();
  // The first notice holds the worker until the test has looked at the queue; the first notice
  // after the start tries to cancel the running job.
  GetConverCtrl().SetStatusHandler([&](ConvertNotice& notice) {
    // Runs on the worker, inside the job it tries to cancel. The plain int firstTaskId can be read
    // here because the gate opens only after AddTask has returned and stored it.
    if (notice.code != ConvertState::kWaiting && notice.status->itemId == first.id && cancelStarted == -1)
      cancelStarted = mgr.CancelTask(firstTaskId) ? 1 : 0;
    log.Add(notice);
    std::unique_lock<std::mutex> lock(gateLock);
    if (notice.code == ConvertState::kWaiting && !held) {
      held = true;
      gateChanged.notify_all();
      gateChanged.wait(lock, [&] { return released; });
    }
  });
  firstTaskId = mgr.AddTask(first);
  const int id2 = mgr.AddTask(second);
  const int id3 = mgr.AddTask(third);
  {
    std::unique_lock<std::mutex> lock(gateLock);
    ASSERT_TRUE(gateChanged.wait_for(lock, 10s, [&] { return held; }));
  }
  // The job held in its first notice still counts as pending, hence three and not two.
  EXPECT_EQ(mgr.PendingCount(), 3);
  EXPECT_TRUE(mgr.CancelTask(id3));
  // A job already cancelled and an id never handed out are both refused, just like a started job.
  EXPECT_FALSE(mgr.CancelTask(id3));
  EXPECT_FALSE(mgr.CancelTask(id3 + 100));
  {
    // Set under the lock, so the change cannot fall between the worker's test of the predicate and
    // its sleep, which would lose the wake-up.
    std::lock_guard<std::mutex> guard(gateLock);
    released = true;
  }
  gateChanged.notify_all();

  ASSERT_TRUE(log.WaitForEnds({first.id, second.id}));
  EXPECT_TRUE(WaitUntil([&] { return mgr.PendingCount() == 0; }));
  // A cancelled job gets no notice at all, not even a final one, which is why third is left out of
  // the wait above.
  EXPECT_TRUE(log.Of(third.id).empty());
  EXPECT_EQ(third.status, ConvertState::kWaiting);
  EXPECT_EQ(cancelStarted, 0);
  EXPECT_EQ(log.Of(first.id).back().code, ConvertState::kFailed);
  EXPECT_FALSE(mgr.CancelTask(id2));
}

TEST_F(ConvertTaskMgrTest, PathsAndLayoutAreFixedWhenQueued) {
  ConvertTaskMgr mgr;
  const std::wstring source = source_;
  g_formatType = 1;
  BatchFileItem& old = Item(L"scan.old.png");
  BatchFileItem& bare = Item(L"README");
  BatchFileItem& png = Item(L"a.png");
  BatchFileItem& jpg = Item(L"a.jpg");
  // Four items are queued under one set of globals, which then change before the fifth. The first
  // four must keep the old folder and format even if they have not run yet.
  for (BatchFileItem* item : {&old, &bare, &png, &jpg}) mgr.AddTask(*item);
  g_useCustomOutputFolder = true;
  g_customOutputFolder = L"/custom/";
  g_formatType = 0;
  BatchFileItem& later = Item(L"b.png");
  mgr.AddTask(later);

  // Only the last extension is replaced, and a name without a dot simply gains .txt.
  EXPECT_EQ(old.outputPath, source + L"scan.old.txt");
  EXPECT_EQ(bare.outputPath, source + L"README.txt");
  EXPECT_EQ(png.outputPath, source + L"a.txt");
  // Queueing does not resolve clashes: a.png and a.jpg share one output path. Their temporary
  // JPEGs must differ, or one job could overwrite the other's.
  EXPECT_EQ(jpg.outputPath, png.outputPath);
  EXPECT_EQ(later.outputPath, L"/custom/b.txt");
  EXPECT_EQ(old.formatType, 1);
  EXPECT_EQ(later.formatType, 0);
  for (BatchFileItem* item : {&old, &bare, &png, &jpg, &later}) {
    EXPECT_EQ(FolderOf(item->tempJpegPath), g_dataFolder + L"batch/");
    EXPECT_NE(item->tempJpegPath, item->fullPath);
  }
  EXPECT_NE(png.tempJpegPath, jpg.tempJpegPath);
  EXPECT_TRUE(WaitUntil([&] { return mgr.PendingCount() == 0; }));
}

}  // namespace
