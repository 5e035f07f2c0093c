#pragma once
// Warm engines shared by concurrent requests; a request waits for a free one. Large pictures
// never take the last free engine, and a waiting small request goes before waiting large ones,
// so small requests are not starved by them (with a single engine, too).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Pictures over this many pixels are large.
inline constexpr long long kLargePicturePixels = 8'000'000;

// One engine per core.
inline std::size_t DefaultEngineCount() {
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

template <class Engine>
class EnginePool {
 public:
  // Throws std::invalid_argument without engines.
  explicit EnginePool(std::vector<std::unique_ptr<Engine>> engines)
      : m_engines(std::move(engines)) {
    if (m_engines.empty()) throw std::invalid_argument("an engine pool needs engines");
    for (const auto& engine : m_engines) m_free.push_back(engine.get());
  }
  // Waits until every lent engine is back.
  ~EnginePool() {
    std::unique_lock lock(m_lock);
    m_returned.wait(lock, [this] { return m_free.size() == m_engines.size(); });
  }
  EnginePool(const EnginePool&) = delete;
  EnginePool& operator=(const EnginePool&) = delete;

  // An engine lent to one caller; returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(EnginePool& pool, Engine* engine, bool large)
        : m_pool(pool), m_engine(engine), m_large(large) {}
    ~Lease() { m_pool.Release(m_engine, m_large); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Engine& operator*() const { return *m_engine; }
    Engine* operator->() const { return m_engine; }

   private:
    EnginePool& m_pool;
    Engine* m_engine;
    bool m_large;
  };

  // An engine, or null when none is free for the picture by the deadline.
  std::unique_ptr<Lease> Acquire(bool large, std::chrono::steady_clock::time_point deadline) {
    // With one engine there is nothing to keep back.
    const std::size_t largeLimit = m_engines.size() > 1 ? m_engines.size() - 1 : 1;
    std::unique_lock lock(m_lock);
    if (!large) ++m_smallWaiting;
    const bool got = m_returned.wait_until(lock, deadline, [&] {
      return !m_free.empty() && (!large || (m_largeInUse < largeLimit && m_smallWaiting == 0));
    });
    if (!large && --m_smallWaiting == 0) m_returned.notify_all();
    if (!got) return nullptr;
    Engine* engine = m_free.back();
    m_free.pop_back();
    if (large) ++m_largeInUse;
    return std::make_unique<Lease>(*this, engine, large);
  }
  std::size_t size() const { return m_engines.size(); }

 private:
  void Release(Engine* engine, bool large) {
    {
      std::lock_guard lock(m_lock);
      m_free.push_back(engine);
      if (large) --m_largeInUse;
    }
    // All: a waiting small request may be the only one that can take this engine.
    m_returned.notify_all();
  }

  std::vector<std::unique_ptr<Engine>> m_engines;
  std::mutex m_lock;
  std::condition_variable m_returned;
  std::vector<Engine*> m_free;
  std::size_t m_largeInUse = 0;
  std::size_t m_smallWaiting = 0;
};
