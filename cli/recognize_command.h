#pragma once
// "pelornocr recognize": the client's batch queue driven from the command line.
#include <cstdio>

#include "cli/recognize_options.h"

inline constexpr int kExitAllRecognised = 0;
inline constexpr int kExitSomeNotRecognised = 1;
inline constexpr int kExitUsage = 2;

// Prints one line per picture on out ("PATH<TAB>outcome<TAB>result file or -") and progress and
// reasons on err; returns the exit code.
int RunRecognize(const RecognizeOptions& options, std::FILE* out, std::FILE* err);
