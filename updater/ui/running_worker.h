#pragma once
// The windows' worker threads that are still running. A worker may outlive its window (a window
// closed during a check or a download); the program then must end without running the static
// destructors of the values the worker still uses.
#include <atomic>
#include <utility>

// Counts one worker from its start on the starting thread until the worker drops it.
class RunningWorker {
 public:
  RunningWorker() { s_running.fetch_add(1); }
  RunningWorker(RunningWorker&& other) noexcept : m_counted(std::exchange(other.m_counted, false)) {}
  RunningWorker& operator=(RunningWorker&&) = delete;
  ~RunningWorker() {
    if (m_counted) s_running.fetch_sub(1);
  }

  static bool AnyRunning() { return s_running.load() > 0; }

 private:
  bool m_counted = true;
  static inline std::atomic<int> s_running{0};
};
