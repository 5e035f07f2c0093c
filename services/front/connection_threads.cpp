#include "services/front/connection_threads.h"

#include <system_error>
#include <thread>

namespace {

// Longer than a request may take to arrive, be recognised and be answered together.
constexpr std::chrono::seconds kFinishTime{45};

}  // namespace

void ConnectionThreads::enqueue(std::function<void()> fn) {
  {
    std::lock_guard lock(m_lock);
    ++m_running;
  }
  auto run = [this, fn = std::move(fn)] {
    fn();
    std::lock_guard lock(m_lock);
    --m_running;
    m_ended.notify_all();  // under the lock: shutdown may destroy this right after
  };
  try {
    std::thread(run).detach();
  } catch (const std::system_error&) {
    run();  // no thread to be had: serve it on the accepting thread rather than drop it
  }
}

void ConnectionThreads::shutdown() {
  m_draining = true;
  std::unique_lock lock(m_lock);
  m_ended.wait_for(lock, kFinishTime, [this] { return m_running == 0; });
  m_stopping = true;
  m_ended.wait(lock, [this] { return m_running == 0; });
}
