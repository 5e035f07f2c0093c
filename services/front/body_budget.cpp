/*
 * Hands out shares of a fixed byte count, blocking callers until enough has been returned.
 */
#include "services/front/body_budget.h"

#include <algorithm>

std::optional<BodyBudget::Reservation> BodyBudget::Reserve(std::size_t bytes, Deadline deadline,
                                                           const std::atomic<bool>& stopping) {
  constexpr std::chrono::milliseconds kStopPoll{250};
  std::unique_lock lock(m_lock);
  while (m_free < bytes) {
    if (stopping || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Setting stopping does not signal m_released, so each wait is cut to 250 ms to notice it.
    m_released.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + kStopPoll));
  }
  m_free -= bytes;
  return Reservation(*this, bytes);
}

void BodyBudget::Release(std::size_t bytes) {
  {
    std::lock_guard lock(m_lock);
    m_free += bytes;
  }
  // Waiters may need different sizes, so all of them recheck.
  m_released.notify_all();
}
