#pragma once
// What a batch job reports, and the receiver of its reports.
#include <atomic>
#include <string>
#include <vector>

#include "client/net/failure_reason.h"
#include "client/tasks/batch_file_item.h"
#include "client/tasks/convert_state.h"

// The record through which one job reports; the job owns it.
struct ConvertStatus {
  int itemId = 0;
  std::atomic<ConvertState> state{ConvertState::kNotStarted};
  int progress = 1;
  // Why the job failed; written before the state turns Failed.
  FailureReason failure = FailureReason::kNone;
  // The result written first, the one the row opens (written before the state turns Done), or
  // errno of the failed write.
  std::wstring resultPath;
  // The results written after it, in the item's order (the searchable PDF beside the text).
  std::vector<std::wstring> moreResultPaths;
  int writeError = 0;
  // An animated picture of which only the first frame was recognised; written before Done.
  bool firstFrameOnly = false;
  // Pages recognised so far and pages in all (0 until the document is open).
  int pagesDone = 0;
  int pages = 0;
};

struct ConvertNotice {
  ConvertState code = ConvertState::kNotStarted;
  ConvertStatus* status = nullptr;
};

class BaseCtrl {
 public:
  virtual ~BaseCtrl() = default;
  virtual void OnNotice(ConvertNotice& notice) = 0;
};
