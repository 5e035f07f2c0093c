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

OcrEnginePool::Lease OcrEnginePool::Acquire() {
  std::unique_lock lock(m_lock);
  m_returned.wait(lock, [this] { return !m_free.empty(); });
  tesseract::TessBaseAPI* engine = m_free.back();
  m_free.pop_back();
  return Lease(*this, engine);
}

void OcrEnginePool::Release(tesseract::TessBaseAPI* engine) {
  {
    std::lock_guard lock(m_lock);
    m_free.push_back(engine);
  }
  m_returned.notify_one();
}

OcrEnginePool::Lease::~Lease() {
  m_engine->Clear();
  m_pool.Release(m_engine);
}
