#pragma once
// One picture of the batch list. The batch page creates and owns it; a queued job refers to it.
#include <atomic>
#include <string>
#include <vector>

#include "client/imaging/pdf_pages.h"
#include "client/tasks/convert_state.h"
#include "client/tasks/result_kind.h"

struct BatchFileItem {
  int id = 0;
  std::wstring fileName;
  std::wstring fullPath;
  std::wstring tempJpegPath;
  std::wstring outputPath;
  std::wstring sizeText = L"0M";
  std::wstring pictureSizeText;
  int formatType = 0;
  // Set before the item is queued: what to write (one recognition, each file in turn), the
  // language to read and a PDF's page limit.
  std::vector<ResultKind> resultKinds{ResultKind::kText};
  std::string language = "auto";
  int pageLimit = kDefaultPdfPageLimit;
  std::atomic<ConvertState> status{ConvertState::kNotStarted};
  // The number its batch-list row shows under "序列"; 0 outside the list.
  int rowNumber = 0;
  int taskId = 0;
};

// The next item number of this process: 1, 2, 3, ... never reused.
int NextBatchItemId();
