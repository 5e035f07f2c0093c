#pragma once
// Warm Tesseract engines shared by concurrent requests; a request waits for a free one.
#include <tesseract/baseapi.h>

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
  OcrEnginePool(const OcrEnginePool&) = delete;
  OcrEnginePool& operator=(const OcrEnginePool&) = delete;

  // An engine lent to one caller; returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(OcrEnginePool& pool, tesseract::TessBaseAPI* engine) : m_pool(pool), m_engine(engine) {}
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    tesseract::TessBaseAPI& operator*() const { return *m_engine; }
    tesseract::TessBaseAPI* operator->() const { return m_engine; }

   private:
    OcrEnginePool& m_pool;
    tesseract::TessBaseAPI* m_engine;
  };

  Lease Acquire();
  std::size_t size() const { return m_engines.size(); }

 private:
  void Release(tesseract::TessBaseAPI* engine);

  std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
  std::mutex m_lock;
  std::condition_variable m_returned;
  std::vector<tesseract::TessBaseAPI*> m_free;
};

// One engine per core.
std::size_t DefaultEngineCount();
