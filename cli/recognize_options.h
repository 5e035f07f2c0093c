#pragma once
// The command line of "pelornocr recognize".
#include <string>
#include <vector>

inline constexpr char kRecognizeUsage[] =
    "usage: pelornocr recognize [--layout lines|run] [--out DIR] [--credentials FILE] PATH...";

struct RecognizeOptions {
  int formatType = 0;  // lines: one block per line; run: blocks run together
  std::string outFolder;
  std::string credentialsFile;
  std::vector<std::string> paths;
};

// Parses the arguments after "recognize"; false with a one-line reason on a usage error.
bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error);
