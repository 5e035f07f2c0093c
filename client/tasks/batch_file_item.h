#pragma once
// One picture of the batch list. The batch page creates and owns it; a queued job refers to it.
#include <atomic>
#include <string>

#include "client/tasks/convert_state.h"

struct BatchFileItem {
  int id = 0;
  std::wstring fileName;
  std::wstring fullPath;
  std::wstring tempJpegPath;
  std::wstring outputPath;
  std::wstring sizeText = L"0M";
  std::wstring pictureSizeText;
  int formatType = 0;
  std::atomic<ConvertState> status{ConvertState::kNotStarted};
  // The number its batch-list row shows under "序列"; 0 outside the list.
  int rowNumber = 0;
  int taskId = 0;
};

// The next item number of this process: 1, 2, 3, ... never reused.
int NextBatchItemId();
