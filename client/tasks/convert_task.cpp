/*
 * Runs one batch job on two threads: one recognises the document and writes its results, the other
 * counts up a progress figure. Start launches both once it has claimed the waiting job. Convert
 * ends in Finish, which publishes the final state and wakes the ticker, and Join waits for both
 * threads.
 */
#include "client/tasks/convert_task.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "client/app/private_files.h"
#include "client/tasks/own_results.h"
#include "client/tasks/picture_recognition.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

// Both threads use this object, so it must not go before they end.
ConvertTask::~ConvertTask() { Join(); }

bool ConvertTask::Start() {
  ConvertState expected = ConvertState::kWaiting;
  // The exchange succeeds for one caller only, and not for a job that has left the waiting state.
  if (!status.state.compare_exchange_strong(expected, ConvertState::kRunning)) return false;
  item.status = ConvertState::kRunning;
  m_ticker = std::thread(&ConvertTask::TickProgress, this);
  RecognitionRequest request;
  request.formatType = item.formatType;
  request.language = item.language;
  request.pageLimit = item.pageLimit;
  request.searchablePdf = std::ranges::find(item.resultKinds, ResultKind::kPdf) != item.resultKinds.end();
  request.onPage = [this](int done, int all) {
    pages = all;
    pagesDone = done;
  };
  // The thread gets its own copies, so Convert never reads the item.
  m_conversion = std::thread(&ConvertTask::Convert, this, item.fullPath, item.tempJpegPath, item.outputPath,
                             std::move(request), item.resultKinds);
  return true;
}

void ConvertTask::Join() {
  if (m_conversion.joinable()) m_conversion.join();
  if (m_ticker.joinable()) m_ticker.join();
}

void ConvertTask::TickProgress() {
  std::unique_lock<std::mutex> lock(m_finishLock);
  for (int i = 1;; ++i) {
    if (finished) return;
    progress = i;
    if (i >= 100) return;
    // Progress follows time, not work: 100 steps of 100 ms, about 10 seconds, then the ticker ends
    // even if the conversion goes on. Finishing cuts the wait short.
    m_finishWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished.load(); });
  }
}

void ConvertTask::Convert(std::wstring source, std::wstring tempJpegPath, std::wstring outputPath,
                          RecognitionRequest request, std::vector<ResultKind> kinds) {
  DocumentRecognition document;
  RecognitionOutcome& outcome = document.outcome;
  if (!MakePrivateFolder(FolderOf(tempJpegPath)))
    outcome.failure = FailureReason::kTemporaryFolder;
  else
    document = RecognizeDocument(request, source, tempJpegPath);
  std::error_code ignored;
  // Removed after success and failure alike; it may not exist, so the error is ignored.
  std::filesystem::remove(WideToAnsi(tempJpegPath), ignored);
  // The first failure ends the loop; results already written stay on disk.
  for (std::size_t i = 0; i < kinds.size() && outcome.failure == FailureReason::kNone; ++i) {
    const ResultKind kind = kinds[i];
    const std::string bytes = kind == ResultKind::kPdf    ? document.searchablePdf
                              : kind == ResultKind::kJson ? ResultJson(source, request.formatType, document)
                                                          : outcome.text;
    const OwnResultWrite written = WriteOwnResult(FolderOf(outputPath), FileNameOf(source), source, bytes,
                                                  ResultExtension(kind),
                                                  i < m_firstCandidates.size() ? m_firstCandidates[i] : 0);
    status.writeError = written.error;
    if (written.path.empty()) outcome.failure = FailureReason::kResultNotWritable;
    else if (status.resultPath.empty()) status.resultPath = written.path;
    else status.moreResultPaths.push_back(written.path);
  }
  // These go in before Finish, as readers look at them once the state is final.
  status.failure = outcome.failure;
  status.firstFrameOnly = outcome.firstFrameOnly;
  Finish(outcome.failure == FailureReason::kNone ? ConvertState::kDone : ConvertState::kFailed);
}

void ConvertTask::Finish(ConvertState outcome) {
  status.state = outcome;
  {
    // Under the lock, the change cannot slip between the ticker's test and its wait.
    std::lock_guard<std::mutex> guard(m_finishLock);
    finished = true;
  }
  m_finishWake.notify_all();
}
