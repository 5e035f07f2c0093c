#include "client/tasks/convert_task.h"

#include <chrono>
#include <filesystem>

#include "client/app/private_files.h"
#include "client/tasks/own_results.h"
#include "client/tasks/picture_recognition.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

ConvertTask::~ConvertTask() { Join(); }

bool ConvertTask::Start() {
  int expected = Waiting;
  if (!status.state.compare_exchange_strong(expected, Running)) return false;
  item.status = Running;
  m_ticker = std::thread(&ConvertTask::TickProgress, this);
  m_conversion = std::thread(&ConvertTask::Convert, this, item.fullPath, item.tempJpegPath,
                             item.outputPath, item.formatType);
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
    m_finishWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return finished.load(); });
  }
}

int ConvertTask::Convert(std::wstring source, std::wstring tempJpegPath, std::wstring outputPath,
                         int formatType) {
  RecognitionOutcome outcome;
  if (!MakePrivateFolder(FolderOf(tempJpegPath)))
    outcome.failure = FailureReason::kTemporaryFolder;
  else
    outcome = RecognizePicture(formatType, source, tempJpegPath);
  std::error_code ignored;
  std::filesystem::remove(WideToAnsi(tempJpegPath), ignored);
  if (outcome.failure == FailureReason::kNone) {
    const OwnResultWrite written =
        WriteOwnResult(FolderOf(outputPath), FileNameOf(source), source, outcome.text, m_firstCandidate);
    status.resultPath = written.path;
    status.writeError = written.error;
    if (status.resultPath.empty()) outcome.failure = FailureReason::kResultNotWritable;
  }
  status.failure = outcome.failure;
  status.firstFrameOnly = outcome.firstFrameOnly;
  Finish(outcome.failure == FailureReason::kNone ? Done : Failed);
  return 1;
}

void ConvertTask::Finish(ConvertState outcome) {
  status.state = outcome;
  {
    std::lock_guard<std::mutex> guard(m_finishLock);
    finished = true;
  }
  m_finishWake.notify_all();
}
