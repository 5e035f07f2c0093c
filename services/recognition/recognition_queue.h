#pragma once
// Admission to recognition: a picture takes a place in work, or waits for one in a bounded queue,
// or is refused at once when the queue holds as many pictures or pixels as it may, so a burst
// is answered "busy" instead of timing out and pictures declaring huge sizes are refused before
// they are decoded. Among waiting pictures a small one goes first, and large ones never take
// the last place in work (EnginePool's order).
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "services/recognition/admission_limits.h"
#include "services/recognition/engine_pool.h"

class RecognitionQueue {
  struct Token {};  // a place in work

 public:
  explicit RecognitionQueue(const AdmissionLimits& limits);

  // Held while the picture is recognised; the picture leaves the queue with it.
  class Place {
   public:
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    friend class RecognitionQueue;
    using Lease = EnginePool<Token>::Lease;
    Place(RecognitionQueue& queue, std::unique_ptr<Lease> lease, long long pixels);
    RecognitionQueue& m_queue;
    std::unique_ptr<Lease> m_lease;
    long long m_pixels;
    std::chrono::steady_clock::time_point m_started;
  };

  enum class Refusal {
    kNone,
    kFull,           // no room now: try again later
    kTooManyPixels,  // more pixels than the whole queue may hold: never
  };
  struct Entry {
    std::unique_ptr<Place> place;  // null when refused
    Refusal refusal = Refusal::kNone;
  };
  // Waits in the queue until the picture of pixels (declared) has a place in work, or refuses
  // it at once.
  Entry Enter(long long pixels);

  struct Load {
    std::size_t inWork = 0;
    std::size_t waiting = 0;
    long long pixels = 0;  // declared by the pictures in work and waiting
  };
  Load Now() const;
  const AdmissionLimits& limits() const { return m_limits; }
  // When a refused client may try again: about the time one recognition takes, when a place in
  // the queue frees.
  std::chrono::seconds RetryAfter() const;

 private:
  static std::vector<std::unique_ptr<Token>> Tokens(std::size_t count);
  void Leave(long long pixels, std::chrono::steady_clock::duration worked);

  const AdmissionLimits m_limits;
  EnginePool<Token> m_places;
  mutable std::mutex m_lock;
  std::size_t m_held = 0;
  std::size_t m_inWork = 0;
  long long m_heldPixels = 0;
  double m_workSeconds = 1;  // a running average of recent recognitions
};
