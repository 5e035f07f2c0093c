/*
 * Loads the engines once and lends each to one caller at a time. Acquire takes an engine off
 * m_free, and the end of its Lease clears it and hands it back through Release, which wakes the
 * waiters. m_lock guards m_free and m_largeInUse, while m_engines keeps ownership and does not
 * change after construction.
 */
#include "services/ocr_engine_pool.h"

#include <leptonica/allheaders.h>

#include <stdexcept>
#include <thread>

namespace {

std::unique_ptr<tesseract::TessBaseAPI> LoadEngine(const std::string& languages) {
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  // Without this Tesseract writes a line to standard error for every picture.
  engine->SetVariable("debug_file", "/dev/null");
  if (engine->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  return engine;
}

}  // namespace

std::size_t DefaultEngineCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

OcrEnginePool::OcrEnginePool(std::size_t count, const std::string& languages) {
  // Sized before the threads start, so each fills its own slot without a lock; the jthreads join
  // at the end of the block, before the engines are checked.
  m_engines.resize(count);
  {
    std::vector<std::jthread> loaders;
    for (std::size_t i = 0; i < count; ++i) {
      loaders.emplace_back([this, i, &languages] { m_engines[i] = LoadEngine(languages); });
    }
  }
  for (const auto& engine : m_engines) {
    if (!engine) throw std::runtime_error("cannot load the Tesseract languages " + languages);
    m_free.push_back(engine.get());
  }
}

OcrEnginePool::~OcrEnginePool() {
  std::unique_lock lock(m_lock);
  m_returned.wait(lock, [this] { return m_free.size() == m_engines.size(); });
}

std::unique_ptr<OcrEnginePool::Lease> OcrEnginePool::Acquire(
    bool large, std::chrono::steady_clock::time_point deadline) {
  // With one engine there is nothing to keep back.
  const std::size_t largeLimit = m_engines.size() > 1 ? m_engines.size() - 1 : 1;
  std::unique_lock lock(m_lock);
  // With 4 engines at most 3 serve large pictures, so a fourth large request waits though an
  // engine is free. At the deadline the condition is tested once more, and null is returned only
  // if it still fails.
  if (!m_returned.wait_until(lock, deadline, [&] {
        return !m_free.empty() && (!large || m_largeInUse < largeLimit);
      })) {
    return nullptr;
  }
  tesseract::TessBaseAPI* engine = m_free.back();
  m_free.pop_back();
  if (large) ++m_largeInUse;
  return std::make_unique<Lease>(*this, engine, large);
}

void OcrEnginePool::Release(tesseract::TessBaseAPI* engine, bool large) {
  {
    std::lock_guard lock(m_lock);
    m_free.push_back(engine);
    if (large) --m_largeInUse;
  }
  // All: a waiting small request may be the only one that can take this engine.
  m_returned.notify_all();
}

OcrEnginePool::Lease::~Lease() {
  // Cleared before the release, as afterwards another thread may already be using the engine.
  m_engine->Clear();
  m_pool.Release(m_engine, m_large);
}
