/*
 * Recognizes text with a fixed set of Tesseract engines, loaded in parallel at construction and
 * then lent out by a pool. Each call borrows an engine, hands it to a thread of its own and waits
 * for the answer until the deadline at most. A thread that runs late is left to finish and holds
 * its engine until then, so the caller is free before the engine is.
 */
#include "services/tesseract_engine.h"

#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "services/text_recognition.h"

namespace {

std::unique_ptr<tesseract::TessBaseAPI> LoadEngine(const std::string& languages, tesseract::PageSegMode layout,
                                                   const TesseractSettings& settings) {
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  // Without this Tesseract writes a line to standard error for every picture.
  engine->SetVariable("debug_file", "/dev/null");
  // Given to Init rather than SetVariable, which would reach the first language only.
  std::vector<std::string> names, values;
  for (const auto& [name, value] : settings) {
    names.push_back(name);
    values.push_back(value);
  }
  // A null data path leaves Tesseract to its default place for language files. Init returns
  // nonzero on failure.
  if (engine->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
    return nullptr;
  }
  engine->SetPageSegMode(layout);
  return engine;
}

std::vector<std::unique_ptr<tesseract::TessBaseAPI>> LoadEngines(std::size_t count, const std::string& languages,
                                                                 tesseract::PageSegMode layout,
                                                                 const TesseractSettings& settings) {
  // Sized in advance: each loader writes its own slot, so no lock is needed and the vector never
  // moves under them.
  std::vector<std::unique_ptr<tesseract::TessBaseAPI>> engines(count);
  {
    // The end of this block joins the loaders, so each slot is settled before the check below.
    std::vector<std::jthread> loaders;
    for (std::size_t i = 0; i < count; ++i) {
      loaders.emplace_back([&, i] { engines[i] = LoadEngine(languages, layout, settings); });
    }
  }
  // A failed load arrives here as null and is thrown on the calling thread, since an exception
  // leaving a loader thread would end the program.
  for (const auto& engine : engines) {
    if (!engine) {
      throw std::runtime_error("cannot load the Tesseract languages " + languages);
    }
  }
  return engines;
}

}  // namespace

TesseractEngine::TesseractEngine(std::size_t count, const std::string& languages, tesseract::PageSegMode layout,
                                 const TesseractSettings& settings)
    : m_pool(LoadEngines(count, languages, layout, settings)) {}

RecognitionResult TesseractEngine::Recognize(std::shared_ptr<const std::string> picture,
                                             bool large,
                                             std::chrono::steady_clock::time_point deadline) {
  RecognitionResult timedOut;
  timedOut.status = PictureStatus::kTimedOut;
  // Waiting for a free engine uses up the same deadline as the recognition.
  auto engine = m_pool.Acquire(large, deadline);
  if (!engine) return timedOut;
  std::promise<RecognitionResult> promise;
  std::future<RecognitionResult> result = promise.get_future();
  try {
    // The thread may outlive this call, so it owns what it uses: the engine and the promise are
    // moved in, and the shared pointer keeps the picture alive.
    std::thread([engine = std::move(engine), picture, deadline,
                 promise = std::move(promise)]() mutable {
      promise.set_value(RecognizeTextLines(**engine, *picture, deadline));
    }).detach();
  } catch (const std::system_error&) {
    return timedOut;  // no thread to be had now: the engine went back with the lambda
  }
  // A future from a promise does not block when destroyed, unlike one from std::async, so
  // returning early really leaves the thread behind.
  if (result.wait_until(deadline) != std::future_status::ready) return timedOut;
  return result.get();
}
