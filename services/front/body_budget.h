#pragma once
// The request body bytes all connections together may hold at once; a request waits for room
// before its body is read, so many large uploads at once cannot exhaust memory.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

#include "services/front/tls_socket.h"

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t bytes) : m_free(bytes) {}

  class Reservation {
   public:
    Reservation(BodyBudget& budget, std::size_t bytes) : m_budget(&budget), m_bytes(bytes) {}
    Reservation(Reservation&& other) noexcept
        : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(other.m_bytes) {}
    Reservation& operator=(Reservation&& other) noexcept {
      if (this != &other) {
        if (m_budget) m_budget->Release(m_bytes);
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = other.m_bytes;
      }
      return *this;
    }
    ~Reservation() {
      if (m_budget) m_budget->Release(m_bytes);
    }

   private:
    BodyBudget* m_budget;
    std::size_t m_bytes;
  };

  // Room for bytes, or nothing when there is none by the deadline or the server stops.
  std::optional<Reservation> Reserve(std::size_t bytes, Deadline deadline,
                                     const std::atomic<bool>& stopping);

 private:
  void Release(std::size_t bytes);

  std::mutex m_lock;
  std::condition_variable m_released;
  std::size_t m_free;
};
