/*
 * Checks the rules of the batch list on small files in a temporary folder, with no server and no
 * real jobs. The fixture writes files whose first bytes pass as pictures, adds their paths to the
 * list and then plays the conversion itself, by setting item states and handing made-up statuses
 * to Apply. The list's cancel callback is played too: it notes the task ids and answers as the
 * test has chosen. The count of service failures is also tested by itself, and the last test
 * compares the progress line word for word.
 */
#include "client/tasks/batch_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <set>

#include "kit/win/encoding.h"
#include "tests/support/temp_folder.h"

namespace {

// The length is given because the bytes end in two zeros; without it the string would stop at the
// first zero and hold 8 bytes, not 10.
const std::string kPngHead("\x89PNG\r\n\x1A\n\0\0", 10);

class BatchListTest : public ::testing::Test {
 protected:
  // A file named name holding bytes; its path.
  std::wstring File(const std::string& name, const std::string& bytes = kPngHead) {
    // Binary mode keeps the line feeds in the bytes as they are, and the temporary stream closes
    // here, so the file is complete before its path is used.
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return Utf8ToWide((folder / name).string());
  }
  // Numbering starts at 0 on each call, so a second call with the same prefix rewrites the same
  // files and returns the same paths. Tests that need further pictures beside the first pass
  // another prefix.
  std::vector<std::wstring> Pictures(int count, const std::string& prefix = "p") {
    std::vector<std::wstring> paths;
    for (int i = 0; i < count; ++i) paths.push_back(File(prefix + std::to_string(i) + ".png"));
    return paths;
  }
  // The items of the list, in list order.
  std::vector<BatchFileItem*> Items() const {
    std::vector<BatchFileItem*> items;
    for (const auto& [id, item] : list.Items()) items.push_back(item.get());
    return items;
  }
  std::vector<int> RowNumbers() const {
    std::vector<int> numbers;
    for (BatchFileItem* item : Items()) numbers.push_back(item->rowNumber);
    return numbers;
  }
  // A status as a running job would send it, kept in a std::list so that earlier references stay
  // valid. The progress of 42 is neither 0 nor 100, so a test can tell a value passed through from
  // one the list sets at the end of a job.
  ConvertStatus& Notice(const BatchFileItem& item, FailureReason failure = FailureReason::kNone) {
    ConvertStatus& status = statuses.emplace_back();
    status.itemId = item.id;
    status.failure = failure;
    status.progress = 42;
    status.resultPath = Utf8ToWide(folder.path().string()) + L"/" + item.fileName + L".txt";
    return status;
  }

  TempFolder folder{"batch-list"};
  // The jobs cancelled, and whether a cancel succeeds (a job not started yet).
  std::set<int> cancelled;
  bool cancelSucceeds = true;
  // The callback uses the two members above, which are declared before the list and so outlive it.
  BatchList list{[this](int taskId) {
    if (cancelSucceeds) cancelled.insert(taskId);
    return cancelSucceeds;
  }};
  std::list<ConvertStatus> statuses;
};

// The limit is 100 rows. With 98 there, five files give two added and full set; with 95, five fit
// exactly and full is set all the same. A folder, marked by a count of its pictures above zero,
// reports a cut instead when part of it fits: 95 rows and ten pictures add new0.png to new4.png. A
// folder that meets a full list reports full and no cut.
TEST_F(BatchListTest, AddingKeepsTheLimitAndSaysWhatItDid) {
  const struct {
    const char* name;
    int before;
    int good;
    std::size_t folderPictures;
    std::size_t added;
    bool full;
    std::optional<std::size_t> cutAdded;
  } cases[] = {
      {"files into an empty list", 0, 5, 0, 5, false, {}},
      {"files up to the limit", 95, 5, 0, 5, true, {}},
      {"files past the limit", 98, 5, 0, 2, true, {}},
      {"files into a full list", 100, 1, 0, 0, true, {}},
      {"a whole folder", 0, 10, 10, 10, false, {}},
      {"a folder larger than the list", 0, 100, 150, 100, false, 100},
      {"a folder past what is left", 95, 10, 10, 5, false, 5},
      {"a folder into a full list", 100, 10, 10, 0, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list.Clear();
    list.Add(Pictures(c.before, "before"));
    const std::vector<std::wstring> paths = Pictures(c.good, "new");
    const BatchAddOutcome outcome = list.Add(paths, c.folderPictures);
    EXPECT_EQ(outcome.added.size(), c.added);
    EXPECT_EQ(list.Items().size(), c.before + c.added);
    EXPECT_EQ(outcome.full, c.full);
    EXPECT_TRUE(outcome.rejected.empty());
    ASSERT_EQ(outcome.folderCut.has_value(), c.cutAdded.has_value());
    if (!c.cutAdded) continue;
    EXPECT_EQ(outcome.folderCut->pictures, c.folderPictures);
    EXPECT_EQ(outcome.folderCut->added, *c.cutAdded);
    EXPECT_EQ(outcome.folderCut->first, L"new0.png");
    EXPECT_EQ(outcome.folderCut->last, L"new" + std::to_wstring(*c.cutAdded - 1) + L".png");
  }
}

TEST_F(BatchListTest, FilesThatAreNoPicturesAreRejectedWithTheirKind) {
  // Both the name and the content count: notes.txt is unsupported although it holds the PNG bytes,
  // and broken.png is damaged because its bytes are no picture. Three matching bytes are enough
  // for b.jpg to pass.
  const BatchAddOutcome outcome =
      list.Add({File("notes.txt"), File("a.png"), File("broken.png", "hello"), File("b.jpg", "\xFF\xD8\xFF")});
  ASSERT_EQ(outcome.rejected.size(), 2u);
  EXPECT_EQ(outcome.rejected[0].name, L"notes.txt");
  EXPECT_EQ(outcome.rejected[0].check, PictureCheck::kUnsupported);
  EXPECT_EQ(outcome.rejected[1].name, L"broken.png");
  EXPECT_EQ(outcome.rejected[1].check, PictureCheck::kDamaged);
  ASSERT_EQ(outcome.added.size(), 2u);
  EXPECT_EQ(outcome.added[0]->fileName, L"a.png");
  EXPECT_EQ(outcome.added[1]->fileName, L"b.jpg");

  // Only rejected files into a full list: the rejection is all there is to say.
  list.Add(Pictures(98));
  const BatchAddOutcome refused = list.Add({File("more.txt")});
  EXPECT_EQ(refused.rejected.size(), 1u);
  EXPECT_FALSE(refused.full);
}

// A number is not given again while rows remain: after 1, 2, 3 and the removal of 2, the next row
// is 4. An emptied list starts at 1 again, whether it was cleared at once or row by row.
TEST_F(BatchListTest, RowNumbersGoOnAfterRemovalAndStartAgainOnceEmpty) {
  list.Add(Pictures(3));
  ASSERT_TRUE(list.Remove(Items()[1]->id));
  list.Add(Pictures(1, "d"));
  EXPECT_EQ(RowNumbers(), (std::vector<int>{1, 3, 4}));
  list.Clear();
  list.Add(Pictures(2));
  EXPECT_EQ(RowNumbers(), (std::vector<int>{1, 2}));
  for (BatchFileItem* item : Items()) ASSERT_TRUE(list.Remove(item->id));
  list.Add(Pictures(1));
  EXPECT_EQ(RowNumbers(), (std::vector<int>{1}));
}

// A running item stays even when a cancel would succeed, and a waiting one goes only if its job
// can be cancelled. Clear in the loop must drop the rows that such cases leave behind, or the next
// case would test the wrong item.
TEST_F(BatchListTest, RemovalByState) {
  const struct {
    ConvertState state;
    bool cancelSucceeds;
    bool removed;
  } cases[] = {
      {ConvertState::kNotStarted, true, true}, {ConvertState::kDone, true, true},     {ConvertState::kFailed, true, true},
      {ConvertState::kRunning, true, false},   {ConvertState::kWaiting, true, true}, {ConvertState::kWaiting, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + (c.cancelSucceeds ? " cancellable" : ""));
    list.Clear();
    list.Add(Pictures(1));
    BatchFileItem& item = *Items()[0];
    item.status = c.state;
    item.taskId = 7;
    cancelSucceeds = c.cancelSucceeds;
    // The item may be destroyed by this call, so its reference is not used afterwards.
    EXPECT_EQ(list.Remove(item.id), c.removed);
    EXPECT_EQ(list.Empty(), c.removed);
  }
  EXPECT_FALSE(list.Remove(12345)) << "an item not in the list";
}

// An empty list answers kNothing, not kAllDone, and so does one where the rest is already running
// or waiting. In the last case rows 0 and 2, not started and failed, are queued, so a failed
// picture gets another try.
TEST_F(BatchListTest, StartAllQueuesWhatIsNotStartedOrFailed) {
  const struct {
    std::vector<ConvertState> states;
    BatchStart answer;
    std::vector<std::size_t> queued;
  } cases[] = {
      {{}, BatchStart::kNothing, {}},
      {{ConvertState::kDone, ConvertState::kDone}, BatchStart::kAllDone, {}},
      {{ConvertState::kDone, ConvertState::kRunning, ConvertState::kWaiting}, BatchStart::kNothing, {}},
      {{ConvertState::kNotStarted, ConvertState::kDone, ConvertState::kFailed, ConvertState::kWaiting}, BatchStart::kQueue, {0, 2}},
  };
  for (const auto& c : cases) {
    list.Clear();
    list.Add(Pictures(static_cast<int>(c.states.size())));
    const std::vector<BatchFileItem*> items = Items();
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->status = c.states[i];
    EXPECT_EQ(list.StartAll(), c.answer);
    std::vector<BatchFileItem*> expected;
    for (std::size_t i : c.queued) expected.push_back(items[i]);
    if (c.answer == BatchStart::kQueue) {
      EXPECT_EQ(list.Queueable(), expected);
    }
  }
}

TEST_F(BatchListTest, NoticesChangeTheirRow) {
  list.Add(Pictures(2));
  BatchFileItem& first = *Items()[0];
  BatchFileItem& second = *Items()[1];
  first.status = ConvertState::kRunning;

  std::optional<BatchRowChange> change = list.Apply(ConvertState::kRunning, Notice(first));
  ASSERT_TRUE(change);
  EXPECT_TRUE(change->runningLook);
  EXPECT_EQ(change->progress, 42);
  EXPECT_FALSE(list.Apply(ConvertState::kRunning, Notice(first))->runningLook) << "the running look is set once";

  // This status still says 42, but a finished row must show 100, and the failed one further down
  // 0.
  ConvertStatus& done = Notice(first);
  done.firstFrameOnly = true;
  change = list.Apply(ConvertState::kDone, done);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->state, ConvertState::kDone);
  EXPECT_EQ(change->progress, 100);
  EXPECT_TRUE(change->firstFrameOnly);
  EXPECT_EQ(first.status, ConvertState::kDone);
  EXPECT_EQ(first.outputPath, done.resultPath) << "the file actually written";

  EXPECT_TRUE(list.Apply(ConvertState::kRunning, Notice(second))->runningLook) << "the next job's row";
  ConvertStatus& failed = Notice(second, FailureReason::kResultNotWritable);
  failed.writeError = 13;
  change = list.Apply(ConvertState::kFailed, failed);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->state, ConvertState::kFailed);
  EXPECT_EQ(change->progress, 0);
  EXPECT_EQ(change->failure, FailureReason::kResultNotWritable);
  EXPECT_EQ(change->writeError, 13);
  EXPECT_EQ(second.status, ConvertState::kFailed);

  EXPECT_FALSE(list.Apply(ConvertState::kWaiting, Notice(second))) << "waiting changes no row";
  // Its id is changed to one that no row has, as when a notice arrives after the removal.
  ConvertStatus& gone = Notice(second);
  gone.itemId = 12345;
  EXPECT_FALSE(list.Apply(ConvertState::kDone, gone)) << "an item removed meanwhile";
}

// Items 0 to 6 have the task ids 100 to 106. Item 0 counts one failure, the damaged item 1 sets
// the count back, and items 2, 3 and 4 make three in a row. Of the two left, 5 is running and
// stays, while 6 is cancelled by its task id 106 and returns to not started.
TEST_F(BatchListTest, ThreeServiceFailuresInARowPutTheWaitingPicturesBack) {
  list.Add(Pictures(7));
  const std::vector<BatchFileItem*> items = Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i]->status = ConvertState::kWaiting;
    items[i]->taskId = static_cast<int>(100 + i);
  }
  const auto end = [&](std::size_t i, ConvertState state, FailureReason failure) {
    items[i]->status = ConvertState::kRunning;
    return list.Apply(state, Notice(*items[i], failure));
  };
  ASSERT_EQ(list.StartAll(), BatchStart::kNothing);
  EXPECT_FALSE(end(0, ConvertState::kFailed, FailureReason::kUnreachable)->serviceGone);
  EXPECT_FALSE(end(1, ConvertState::kFailed, FailureReason::kDamaged)->serviceGone) << "the picture's fault ends the streak";
  EXPECT_FALSE(end(2, ConvertState::kFailed, FailureReason::kTimeout)->serviceGone);
  EXPECT_FALSE(end(3, ConvertState::kFailed, FailureReason::kTimeout)->serviceGone);
  cancelSucceeds = true;
  items[5]->status = ConvertState::kRunning;  // already taken by the worker: it runs to its end
  const std::optional<BatchRowChange> third = end(4, ConvertState::kFailed, FailureReason::kUnreachable);
  ASSERT_TRUE(third && third->serviceGone);
  EXPECT_EQ(*third->serviceGone, (std::vector<BatchFileItem*>{items[6]}));
  EXPECT_EQ(items[6]->status, ConvertState::kNotStarted);
  EXPECT_EQ(cancelled, (std::set<int>{106}));
  EXPECT_EQ(items[5]->status, ConvertState::kRunning);
}

// Service failures of different kinds add up, while a success (kNone) or a picture's own fault
// sets the count back to zero. A stop does so too: six timeouts stop at the third and the sixth.
TEST(ServiceFailureStreak, StopsAtTheThirdServiceFailureInARow) {
  using F = FailureReason;
  const struct {
    const char* name;
    std::vector<F> ended;
    std::vector<bool> stops;
  } cases[] = {
      {"three in a row", {F::kUnreachable, F::kTimeout, F::kCredentialsRefused}, {false, false, true}},
      {"a success between", {F::kUnreachable, F::kUnreachable, F::kNone, F::kUnreachable}, {false, false, false, false}},
      {"a picture's own fault between", {F::kTlsUntrusted, F::kTlsUntrusted, F::kNoText, F::kTlsUntrusted},
       {false, false, false, false}},
      {"counting starts over after a stop",
       {F::kTimeout, F::kTimeout, F::kTimeout, F::kTimeout, F::kTimeout, F::kTimeout},
       {false, false, true, false, false, true}},
      {"refusals of one picture are no service fault", {F::kServiceRefused, F::kServiceRefused, F::kServiceRefused},
       {false, false, false}},
  };
  for (const auto& c : cases) {
    ServiceFailureStreak streak;
    std::vector<bool> stops;
    for (F failure : c.ended) stops.push_back(streak.Ended(failure));
    EXPECT_EQ(stops, c.stops) << c.name;
  }
  ServiceFailureStreak streak;
  streak.Ended(F::kTimeout);
  streak.Ended(F::kTimeout);
  // Without the reset the next timeout would be the third and would stop.
  streak.Reset();
  EXPECT_FALSE(streak.Ended(F::kTimeout)) << "a new run";
}

// Done and failed items both count as completed, so one done, one failed, one running and one
// waiting give 2 / 4. The totals follow once nothing runs or waits, even if some items were never
// started. The folder is named if all texts share it, replaced by a general phrase if they do not,
// and left out if no item succeeded.
TEST_F(BatchListTest, ProgressAndSummary) {
  const std::wstring here = Utf8ToWide(folder.path().string()) + L"/";
  const struct {
    const char* name;
    std::vector<ConvertState> states;
    std::vector<std::wstring> written;  // the text of each done item, in order
    std::wstring text;
  } cases[] = {
      {"an empty list", {}, {}, L""},
      {"nothing recognised yet", {ConvertState::kNotStarted, ConvertState::kNotStarted}, {}, L""},
      {"a run begun", {ConvertState::kWaiting, ConvertState::kWaiting, ConvertState::kWaiting}, {}, L"已完成 0 / 3"},
      {"a run under way", {ConvertState::kDone, ConvertState::kFailed, ConvertState::kRunning, ConvertState::kWaiting}, {here + L"a.txt"}, L"已完成 2 / 4"},
      {"a run ended, one folder", {ConvertState::kDone, ConvertState::kFailed, ConvertState::kDone}, {here + L"a.txt", here + L"b.txt"},
       L"已完成 3 / 3：成功 2 张，失败 1 张，文本保存在 " + here},
      {"texts in several folders", {ConvertState::kDone, ConvertState::kDone}, {here + L"a.txt", L"/elsewhere/b.txt"},
       L"已完成 2 / 2：成功 2 张，失败 0 张，文本保存在各图片所在的文件夹"},
      {"all failed", {ConvertState::kFailed, ConvertState::kFailed}, {}, L"已完成 2 / 2：成功 0 张，失败 2 张"},
      {"some left untried", {ConvertState::kDone, ConvertState::kFailed, ConvertState::kNotStarted}, {here + L"a.txt"},
       L"已完成 2 / 3：成功 1 张，失败 1 张，文本保存在 " + here},
  };
  for (const auto& c : cases) {
    list.Clear();
    list.Add(Pictures(static_cast<int>(c.states.size())));
    std::size_t written = 0;
    for (BatchFileItem* item : Items()) {
      // Row numbers serve as indexes here, which works because Clear makes them start at 1 for
      // each case. The at() below throws if a case lists fewer texts than done items.
      item->status = c.states[item->rowNumber - 1];
      if (item->status == ConvertState::kDone) item->outputPath = c.written.at(written++);
    }
    EXPECT_EQ(BatchProgressText(list.Progress()), c.text) << c.name;
  }
}

}  // namespace
