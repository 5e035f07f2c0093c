#include "services/front/connection_threads.h"

#include <system_error>
#include <thread>

namespace {

// Longer than a request may take to be recognised and answered.
constexpr std::chrono::seconds kFinishTime{45};
constexpr std::chrono::milliseconds kFinishPoll{20};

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
  const auto finishEnd = std::chrono::steady_clock::now() + kFinishTime;
  while (m_answering > 0 && std::chrono::steady_clock::now() < finishEnd) {
    std::this_thread::sleep_for(kFinishPoll);
  }
  m_stopping = true;
  std::unique_lock lock(m_lock);
  m_ended.wait(lock, [this] { return m_running == 0; });
}
