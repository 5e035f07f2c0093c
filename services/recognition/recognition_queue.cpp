/*
 * Counts pictures and their declared pixels from admission until their Place is destroyed, and has
 * admitted pictures wait for a token from a pool. The counts are guarded by m_lock, the tokens by
 * the pool.
 */
#include "services/recognition/recognition_queue.h"

#include <algorithm>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::vector<std::unique_ptr<RecognitionQueue::Token>> RecognitionQueue::Tokens(std::size_t count) {
  std::vector<std::unique_ptr<Token>> tokens;
  // At least one token even for a limit of 0, since the wait in Enter has no deadline.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    tokens.push_back(std::make_unique<Token>());
  }
  return tokens;
}

RecognitionQueue::RecognitionQueue(const AdmissionLimits& limits)
    : m_limits(limits), m_places(Tokens(limits.inWork)) {}

RecognitionQueue::Place::Place(RecognitionQueue& queue, std::unique_ptr<Lease> lease,
                               long long pixels)
    : m_queue(queue), m_lease(std::move(lease)), m_pixels(pixels), m_started(Clock::now()) {}

RecognitionQueue::Place::~Place() {
  const Clock::duration worked = Clock::now() - m_started;
  m_lease.reset();
  m_queue.Leave(m_pixels, worked);
}

RecognitionQueue::Entry RecognitionQueue::Enter(long long pixels) {
  Entry entry;
  {
    std::lock_guard lock(m_lock);
    if (pixels > m_limits.pixels) {
      entry.refusal = Refusal::kTooManyPixels;
      return entry;
    }
    // With inWork 2 and waiting 3, a sixth picture is refused while five are held.
    if (m_held >= m_limits.inWork + m_limits.waiting || m_heldPixels + pixels > m_limits.pixels) {
      entry.refusal = Refusal::kFull;
      return entry;
    }
    // Reserved under the same lock as the check, so two pictures cannot both take the last room.
    // The lock is released before the wait, as Leave and Now need it too.
    ++m_held;
    m_heldPixels += pixels;
  }
  // Only its own place ends the wait: the queue's bounds keep it short.
  auto lease = m_places.Acquire(pixels > kLargePicturePixels, Clock::time_point::max());
  {
    std::lock_guard lock(m_lock);
    ++m_inWork;
  }
  entry.place.reset(new Place(*this, std::move(lease), pixels));
  return entry;
}

void RecognitionQueue::Leave(long long pixels, Clock::duration worked) {
  std::lock_guard lock(m_lock);
  --m_held;
  --m_inWork;
  m_heldPixels -= pixels;
  // From an average of 1 second, a recognition of 6 seconds gives 0.8 + 1.2 = 2 seconds.
  m_workSeconds = 0.8 * m_workSeconds + 0.2 * std::chrono::duration<double>(worked).count();
}

RecognitionQueue::Load RecognitionQueue::Now() const {
  std::lock_guard lock(m_lock);
  return {.inWork = m_inWork, .waiting = m_held - m_inWork, .pixels = m_heldPixels};
}

std::chrono::seconds RecognitionQueue::RetryAfter() const {
  std::lock_guard lock(m_lock);
  return std::chrono::seconds(std::clamp<long long>(std::llround(std::ceil(m_workSeconds)), 1, 30));
}
