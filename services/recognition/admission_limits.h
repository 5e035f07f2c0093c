#pragma once
// How much recognition work the server takes on: pictures in work at once, pictures waiting for
// a place in work, and the pixels all of them may declare together, since decoded they take
// the memory.
#include <cstddef>

struct AdmissionLimits {
  std::size_t inWork = 1;
  std::size_t waiting = 0;
  long long pixels = 0;
};

// Memory a picture in work takes per declared pixel: the decoded copies and the engine's own
// working pictures together.
inline constexpr long long kWorkBytesPerPixel = 16;

// A picture in work per core; twice as many waiting, at least 16 (so one client's default jobs,
// one per core, fit even when the engine takes fewer at once, and a few clients on a small
// machine); and pixels for a quarter of the memory, at most 1 GiB, but never fewer than one
// largest picture.
AdmissionLimits MachineAdmissionLimits(std::size_t cores, long long memoryBytes);
