/*
 * Restarts the program at most once: the new process inherits OMP_THREAD_LIMIT, finds it set,
 * whatever its value, and returns.
 */
#include "services/recognition/omp_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void EnsureOmpThreadLimit(char** argv) {
  if (std::getenv("OMP_THREAD_LIMIT") != nullptr) return;
  if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return;
  // Comes back only on failure, so the warning needs no condition.
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "warning: cannot restart with OMP_THREAD_LIMIT=1: %s\n",
               std::strerror(errno));
}
