#pragma once
// The batch page's rules, without its window: the pictures of the list in list order and their
// row numbers, what may be added (up to 100; a folder cut at the limit), queued and removed, what
// a job's notice changes, the stop after several service failures in a row and the overall
// progress. Interface thread only; a queued job reaches its item through its own reference.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/tasks/batch_file_item.h"
#include "client/tasks/convert_notice.h"
#include "client/tasks/picture_check.h"
#include "client/tasks/service_failure_streak.h"

inline constexpr std::size_t kMaxBatchItems = 100;

// What an addition did, for the window to show.
struct BatchAddOutcome {
  // A folder held more pictures than the list took: how many it held and which were added.
  struct FolderCut {
    std::size_t pictures = 0;
    std::size_t added = 0;
    std::wstring first, last;
  };

  std::vector<RejectedFile> rejected;
  // The new items, in list order.
  std::vector<BatchFileItem*> added;
  // The list is full: nothing could be added, or it is full now (and no folder cut says more).
  bool full = false;
  std::optional<FolderCut> folderCut;
};

// What "开始识别" does with the whole list.
enum class BatchStart { kNothing, kAllDone, kQueue };

// What a job's notice changes in its item's row.
struct BatchRowChange {
  // The row's new state: Running (progress only unless runningLook), Done or Failed.
  ConvertState state = ConvertState::kNotStarted;
  bool runningLook = false;
  int progress = 0;
  bool firstFrameOnly = false;
  FailureReason failure = FailureReason::kNone;
  int writeError = 0;
  // The service failed several pictures in a row: these waiting items went back to not started.
  std::optional<std::vector<BatchFileItem*>> serviceGone;
};

// The list as a whole: how far the recognitions are, and where the texts went.
struct BatchProgress {
  std::size_t total = 0;
  std::size_t done = 0;
  std::size_t failed = 0;
  // Items waiting or running.
  std::size_t pending = 0;
  // The folder of every text written, when they share one.
  std::optional<std::wstring> resultFolder;
};

// "已完成 n / m" while recognitions are pending; at the end the summary (done, failed, where the
// texts are); empty while nothing was recognised.
std::wstring BatchProgressText(const BatchProgress& progress);

class BatchList {
 public:
  // Cancels a queued job that has not started (ConvertTaskMgr::CancelTask); false otherwise.
  using CancelJob = std::function<bool(int taskId)>;

  explicit BatchList(CancelJob cancelJob) : m_cancelJob(std::move(cancelJob)) {}

  const std::map<int, std::unique_ptr<BatchFileItem>>& Items() const { return m_items; }
  bool Empty() const { return m_items.empty(); }
  BatchFileItem* Find(int id) const;

  // Takes the pictures among paths, in order, as far as the list takes them, each numbered for
  // its row ("序列": on from the last number, 1 again once the list empties). folderPictures: the
  // pictures of the folder paths came from (0: not a folder).
  BatchAddOutcome Add(const std::vector<std::wstring>& paths, std::size_t folderPictures = 0);
  void Clear();
  // Removes a picture unless it is running (a waiting one only when its job can be cancelled).
  // True when it is gone.
  bool Remove(int id);

  static bool MayQueue(const BatchFileItem& item) { return item.status == ConvertState::kNotStarted || item.status == ConvertState::kFailed; }
  // The answer to "开始识别"; a list with items starts a new run of the failure streak.
  BatchStart StartAll();
  // The items StartAll queues, in list order.
  std::vector<BatchFileItem*> Queueable() const;

  // Applies a job's notice to its item; nothing when the item is gone or the notice changes no row.
  std::optional<BatchRowChange> Apply(ConvertState code, const ConvertStatus& status);

  BatchProgress Progress() const;

 private:
  std::vector<BatchFileItem*> PutBackWaiting();

  CancelJob m_cancelJob;
  // By id; ascending id is list order.
  std::map<int, std::unique_ptr<BatchFileItem>> m_items;
  int m_nextRowNumber = 1;
  // The running job's row already has its running look.
  bool m_runningRowShown = false;
  ServiceFailureStreak m_streak;
};

// A new item for an accepted picture: the next id, its name, file size text and the pixel size
// its header gives (read without decoding, so a folder of large scans is listed at once).
std::unique_ptr<BatchFileItem> MakeBatchFileItem(const std::wstring& path);
