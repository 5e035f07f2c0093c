#pragma once
// Warm Tesseract engines shared by concurrent requests; a request waits for a free one. Large
// pictures never take the last free engine, so small requests are not starved by them.
#include <tesseract/baseapi.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline constexpr char kOcrLanguages[] = "chi_sim+eng";

class OcrEnginePool {
 public:
  // Loads count engines for languages, in parallel. Throws std::runtime_error when one fails.
  OcrEnginePool(std::size_t count, const std::string& languages);
  // Waits until every lent engine is back.
  ~OcrEnginePool();
  OcrEnginePool(const OcrEnginePool&) = delete;
  OcrEnginePool& operator=(const OcrEnginePool&) = delete;

  // An engine lent to one caller; returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(OcrEnginePool& pool, tesseract::TessBaseAPI* engine, bool large)
        : m_pool(pool), m_engine(engine), m_large(large) {}
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    tesseract::TessBaseAPI& operator*() const { return *m_engine; }
    tesseract::TessBaseAPI* operator->() const { return m_engine; }

   private:
    OcrEnginePool& m_pool;
    tesseract::TessBaseAPI* m_engine;
    bool m_large;
  };

  // An engine, or null when none is free for the picture by the deadline.
  std::unique_ptr<Lease> Acquire(bool large, std::chrono::steady_clock::time_point deadline);
  std::size_t size() const { return m_engines.size(); }

 private:
  void Release(tesseract::TessBaseAPI* engine, bool large);

  std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
  std::mutex m_lock;
  std::condition_variable m_returned;
  std::vector<tesseract::TessBaseAPI*> m_free;
  std::size_t m_largeInUse = 0;
};

// Pictures over this many pixels are large.
inline constexpr long long kLargePicturePixels = 8'000'000;

// One engine per core.
std::size_t DefaultEngineCount();
