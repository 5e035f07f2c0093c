#pragma once
// How many pictures PP-OCR reads at once and on how many threads each, from the machine's cores
// and memory.
#include <optional>

struct RecognitionBudget {
  int picturesInFlight = 1;
  int threadsPerPicture = 1;
};

// cores and memoryBytes: the machine's (0 when unknown); pictures and threads: the server's
// options, taken as they are.
RecognitionBudget DecideRecognitionBudget(unsigned cores, long long memoryBytes,
                                          std::optional<int> pictures, std::optional<int> threads);

// The budget for this machine.
RecognitionBudget MachineRecognitionBudget(std::optional<int> pictures, std::optional<int> threads);
