#include "cli/recognize_options.h"

#include <algorithm>
#include <charconv>
#include <thread>

bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with("--")) {
      if (arg != "--layout" && arg != "--out" && arg != "--credentials" && arg != "--jobs") {
        error = "unknown option " + arg;
        return false;
      }
      if (i + 1 == args.size()) {
        error = arg + " needs a value";
        return false;
      }
      const std::string& value = args[++i];
      if (arg == "--layout") {
        if (value != "lines" && value != "run") {
          error = "--layout takes lines or run, not " + value;
          return false;
        }
        options.formatType = value == "run" ? 1 : 0;
      } else if (arg == "--jobs") {
        int jobs = 0;
        const char* last = value.data() + value.size();
        const auto [end, problem] = std::from_chars(value.data(), last, jobs);
        if (problem != std::errc() || end != last || jobs < 1 || jobs > kMaxJobs) {
          error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not " + value;
          return false;
        }
        options.jobs = jobs;
      } else if (value.empty()) {
        error = arg + " needs a value";
        return false;
      } else {
        (arg == "--out" ? options.outFolder : options.credentialsFile) = value;
      }
    } else {
      options.paths.push_back(arg);
    }
  }
  if (options.jobs == 0)
    options.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMaxJobs)));
  if (options.paths.empty()) {
    error = "no picture or folder given";
    return false;
  }
  return true;
}
