#include "services/recognition/ppocr/recognition_budget.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Measured on 2 and 13 cores: a picture reads no faster on 4 threads than on 2 (the detector's
// layers are small for more), and more pictures at once read more a second; on 2 cores two
// pictures on one thread each read faster than one on both.
constexpr int kThreadsPerPicture = 2;
constexpr int kFewestCoresForTwoThreads = 4;
// What one picture in flight may take at its peak (a phone photo: the decoded picture, the
// detector's input and its layers), and the share of the machine's memory the pictures in
// flight may take together.
constexpr long long kPictureMemory = 600LL << 20;
constexpr long long kMemoryShare = 2;

}  // namespace

RecognitionBudget DecideRecognitionBudget(unsigned cores, long long memoryBytes,
                                          std::optional<int> pictures,
                                          std::optional<int> threads) {
  const int cpus = std::max(1, static_cast<int>(cores));
  RecognitionBudget budget;
  budget.threadsPerPicture =
      threads.value_or(cpus >= kFewestCoresForTwoThreads ? kThreadsPerPicture : 1);
  const int byCores = std::max(1, cpus / budget.threadsPerPicture);
  const int byMemory =
      memoryBytes > 0 ? static_cast<int>(std::max(1LL, memoryBytes / kMemoryShare / kPictureMemory))
                      : 1;
  budget.picturesInFlight = pictures.value_or(std::min(byCores, byMemory));
  return budget;
}

RecognitionBudget MachineRecognitionBudget(std::optional<int> pictures, std::optional<int> threads) {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const long long memory = pages > 0 && pageSize > 0 ? static_cast<long long>(pages) * pageSize : 0;
  // The cores this process may run on (taskset narrows them), not all the machine's.
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return DecideRecognitionBudget(static_cast<unsigned>(cores), memory, pictures, threads);
}
