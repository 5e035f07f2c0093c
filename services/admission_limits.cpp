/*
 * Works out how many pictures may be in work, how many may wait and how many pixels may be held,
 * from the machine first and then from the server options.
 */
#include "services/admission_limits.h"

#include <unistd.h>

#include <algorithm>

#include "services/engine_pool.h"
#include "services/recognition_engine.h"

// With 4 cores and 8 GiB, 4 are in work, max(8, 16) = 16 wait, and a quarter of memory is capped
// at 1 GiB. Unknown memory, passed as 0, still leaves room for kMaxPicturePixels.
AdmissionLimits MachineAdmissionLimits(std::size_t cores, long long memoryBytes) {
  constexpr long long kMostMemory = 1LL << 30;
  constexpr std::size_t kFewestWaiting = 16;
  AdmissionLimits limits;
  limits.inWork = std::max<std::size_t>(cores, 1);
  limits.waiting = std::max(2 * limits.inWork, kFewestWaiting);
  const long long budget = std::min(memoryBytes / 4, kMostMemory);
  limits.pixels = std::max(budget / kWorkBytesPerPixel, kMaxPicturePixels);
  return limits;
}

AdmissionLimits ChosenAdmissionLimits(const ServerOptions& options) {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const long long memory = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
  AdmissionLimits limits = MachineAdmissionLimits(DefaultEngineCount(), memory);
  if (options.recognitions) limits.inWork = *options.recognitions;
  if (options.queueLength) limits.waiting = *options.queueLength;
  if (options.queueMegapixels) limits.pixels = *options.queueMegapixels * 1'000'000;
  return limits;
}
