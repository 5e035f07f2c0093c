#pragma once
// Desktop tests: waiting, a tenth of a second at a time, for another process to reach a state.
#include <chrono>
#include <functional>
#include <thread>

inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}
