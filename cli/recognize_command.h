#pragma once
// "pelornocr recognize": the client's batch queue driven from the command line.
#include <cstdio>

#include "cli/recognize_options.h"

inline constexpr int kExitAllRecognised = 0;
inline constexpr int kExitSomeNotRecognised = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputFailed = 3;

// Prints one line per picture on out, in input order: "PATH<TAB>done<TAB>RESULT",
// "PATH<TAB>done, renamed<TAB>RESULT" when another picture of the run or a file not written by
// pelornocr took the usual result name,
// ", first frame only" after "done" for an animated picture of which only the first frame was read,
// or "PATH<TAB>failed: REASON<TAB>-" ("failed: REASON (not tried)" for the pictures left after
// the service failed three in a row); fields are escaped. Progress and reasons go to err.
// Returns the exit code.
int RunRecognize(const RecognizeOptions& options, std::FILE* out, std::FILE* err);
