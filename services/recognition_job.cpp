/*
 * Lends a pooled engine to a detached thread and waits for the result no longer than the deadline,
 * so a slow picture keeps its engine busy but not its caller.
 */
#include "services/recognition_job.h"

#include <future>
#include <system_error>
#include <thread>

RecognitionResult RecognizeInTime(OcrEnginePool& engines,
                                  std::shared_ptr<const std::string> picture, bool large,
                                  std::chrono::steady_clock::time_point deadline) {
  RecognitionResult timedOut;
  timedOut.status = PictureStatus::kTimedOut;
  std::unique_ptr<OcrEnginePool::Lease> engine = engines.Acquire(large, deadline);
  if (!engine) return timedOut;
  std::promise<RecognitionResult> promise;
  std::future<RecognitionResult> result = promise.get_future();
  try {
    std::thread([engine = std::move(engine), picture, deadline,
                 promise = std::move(promise)]() mutable {
      promise.set_value(RecognizeTextLines(**engine, *picture, deadline));
    }).detach();
  } catch (const std::system_error&) {
    return timedOut;  // no thread to be had now: the engine went back with the lambda
  }
  // A future obtained from a promise does not block when destroyed, unlike one from std::async, so
  // giving up returns at once and a late result is dropped.
  if (result.wait_until(deadline) != std::future_status::ready) return timedOut;
  return result.get();
}
