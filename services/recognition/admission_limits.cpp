/*
 * Derives the limits from cores and memory, with floors that leave room for one picture even when
 * either is zero.
 */
#include "services/recognition/admission_limits.h"

#include <algorithm>

#include "services/recognition/recognition_engine.h"

AdmissionLimits MachineAdmissionLimits(std::size_t cores, long long memoryBytes) {
  constexpr long long kMostMemory = 1LL << 30;
  constexpr std::size_t kFewestWaiting = 16;
  AdmissionLimits limits;
  limits.inWork = std::max<std::size_t>(cores, 1);
  limits.waiting = std::max(2 * limits.inWork, kFewestWaiting);
  const long long budget = std::min(memoryBytes / 4, kMostMemory);
  // With 8 GiB the budget is capped at 1 GiB, giving 67,108,864 pixels unless kMaxPicturePixels is
  // larger.
  limits.pixels = std::max(budget / kWorkBytesPerPixel, kMaxPicturePixels);
  return limits;
}
