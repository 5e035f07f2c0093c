#pragma once
// The command line of "pelornocr recognize".
#include <string>
#include <vector>

inline constexpr char kRecognizeUsage[] =
    "usage: pelornocr recognize [--layout lines|run] [--out DIR] [--jobs N] [--credentials FILE] "
    "PATH...";

// More recognitions in flight than this only queue up at the service.
inline constexpr int kMaxJobs = 64;

struct RecognizeOptions {
  int formatType = 0;  // lines: one block per line; run: blocks run together
  std::string outFolder;
  std::string credentialsFile;
  int jobs = 0;  // recognitions in flight; the number of cores when not given
  std::vector<std::string> paths;
};

// Parses the arguments after "recognize"; false with a one-line reason on a usage error.
bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error);
