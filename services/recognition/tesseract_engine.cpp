/*
 * Loads the readers in parallel into a pool, then runs each recognition on a detached thread of
 * its own. The caller acquires a lease, moves it into the thread together with a promise, and
 * waits on the future until the deadline. Whichever way the wait ends, the thread keeps the lease
 * until it finishes, so a reader still at work is not lent to another picture.
 */
#include "services/recognition/tesseract_engine.h"

#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "services/recognition/text_recognition.h"

namespace {

std::unique_ptr<tesseract::TessBaseAPI> LoadApi(const std::string& languages, tesseract::PageSegMode layout,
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
  // Init returns 0 on success. The null data path leaves Tesseract to find its models itself.
  if (engine->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
    return nullptr;
  }
  engine->SetPageSegMode(layout);
  return engine;
}

// Null when a model cannot be loaded.
std::unique_ptr<TesseractReader> LoadReader(const std::string& languages, tesseract::PageSegMode layout,
                                            const TesseractSettings& settings, const std::string& hangulWords) {
  auto reader = std::make_unique<TesseractReader>();
  reader->page = LoadApi(languages, layout, settings);
  if (!reader->page) return nullptr;
  if (!hangulWords.empty()) {
    // This engine gets none of the caller's settings and treats what it is given as one line of
    // text.
    reader->hangulWords = LoadApi(hangulWords, tesseract::PSM_SINGLE_LINE, {});
    if (!reader->hangulWords) return nullptr;
  }
  return reader;
}

std::vector<std::unique_ptr<TesseractReader>> LoadReaders(std::size_t count, const std::string& languages,
                                                          tesseract::PageSegMode layout,
                                                          const TesseractSettings& settings,
                                                          const std::string& hangulWords) {
  // Sized before the threads start, so each writes its own slot and no lock is needed.
  std::vector<std::unique_ptr<TesseractReader>> readers(count);
  {
    // The inner block matters: a jthread joins when destroyed, so every slot is filled before the
    // check below.
    std::vector<std::jthread> loaders;
    for (std::size_t i = 0; i < count; ++i) {
      loaders.emplace_back([&, i] { readers[i] = LoadReader(languages, layout, settings, hangulWords); });
    }
  }
  // A failed load shows as a null slot. Throwing here, on the caller's thread, also frees the
  // readers that did load.
  for (const auto& reader : readers) {
    if (!reader) {
      throw std::runtime_error("cannot load the Tesseract languages " + languages +
                               (hangulWords.empty() ? "" : " and " + hangulWords));
    }
  }
  return readers;
}

}  // namespace

TesseractEngine::TesseractEngine(std::size_t count, const std::string& languages, tesseract::PageSegMode layout,
                                 const TesseractSettings& settings, const std::string& hangulWords)
    : m_pool(LoadReaders(count, languages, layout, settings, hangulWords)) {}

RecognitionResult TesseractEngine::Recognize(std::shared_ptr<const std::string> picture,
                                             bool large,
                                             std::chrono::steady_clock::time_point deadline) {
  RecognitionResult timedOut;
  timedOut.status = PictureStatus::kTimedOut;
  // Waiting for a free reader uses up the same deadline as the recognition.
  auto engine = m_pool.Acquire(large, deadline);
  if (!engine) return timedOut;
  std::promise<RecognitionResult> promise;
  std::future<RecognitionResult> result = promise.get_future();
  try {
    // The thread shares ownership of the picture, because it may still be reading the bytes after
    // the caller has returned.
    std::thread([engine = std::move(engine), picture, deadline,
                 promise = std::move(promise)]() mutable {
      // The Hangul pointer is null when no such model was loaded, which turns the second reading
      // off.
      promise.set_value(RecognizeTextLines(*(*engine)->page, *picture, deadline, (*engine)->hangulWords.get()));
    }).detach();
  } catch (const std::system_error&) {
    return timedOut;  // no thread to be had now: the engine went back with the lambda
  }
  if (result.wait_until(deadline) != std::future_status::ready) return timedOut;
  return result.get();
}
