#pragma once
// Desktop tests: waiting, a tenth of a second at a time, for another process to reach a state.
#include <chrono>
#include <functional>
#include <thread>

// Timeouts are written as what a quiet machine needs; a loaded two-core machine or a sanitized
// build may take several times that, and only a wait that fails pays for the margin.
inline constexpr int kSlowMachineFactor = 4;

inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout * kSlowMachineFactor;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}
