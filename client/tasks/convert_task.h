#pragma once
// One batch job: it converts the picture into a temporary JPEG, has it recognised and writes its
// result files, on a conversion thread, while a ticker thread raises the shown progress.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/tasks/batch_file_item.h"
#include "client/tasks/convert_notice.h"
#include "client/tasks/picture_recognition.h"


class ConvertTask {
 public:
  // The text goes under the first name in the output path's folder that is free for this picture
  // (own_results.h); each of the item's results from the name numbered by firstCandidates in
  // the same place on (0 where it holds none).
  ConvertTask(BatchFileItem& item, std::vector<int> firstCandidates)
      : item(item), m_firstCandidates(std::move(firstCandidates)) {}
  // Waits for both threads.
  ~ConvertTask();
  ConvertTask(const ConvertTask&) = delete;
  ConvertTask& operator=(const ConvertTask&) = delete;

  // Moves a waiting job to Running and starts its threads; false when it is no longer waiting.
  bool Start();
  // Returns when both threads have ended.
  void Join();

  ConvertStatus status;
  BatchFileItem& item;
  std::atomic<bool> finished{false};
  // Written only by the ticker; climbs 1 per 100 ms up to 100 until the conversion ends.
  std::atomic<int> progress{0};
  // Written by the conversion as each page is recognised.
  std::atomic<int> pagesDone{0};
  std::atomic<int> pages{0};

 private:
  void TickProgress();
  void Convert(std::wstring source, std::wstring tempJpegPath, std::wstring outputPath, RecognitionRequest request,
               std::vector<ResultKind> kinds);
  void Finish(ConvertState outcome);

  std::vector<int> m_firstCandidates;
  std::mutex m_finishLock;
  std::condition_variable m_finishWake;
  std::thread m_ticker;
  std::thread m_conversion;
};
