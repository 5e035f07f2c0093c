#include "cli/recognize_options.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace {

bool ParseNumber(const std::string& option, const std::string& value, int least, int most, int& number,
                 std::string& error) {
  const char* last = value.data() + value.size();
  const auto [end, problem] = std::from_chars(value.data(), last, number);
  if (problem == std::errc() && end == last && number >= least && number <= most) return true;
  error = option + " takes a number from " + std::to_string(least) + " to " + std::to_string(most) + ", not " + value;
  return false;
}

}  // namespace

bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with("--")) {
      if (arg != "--layout" && arg != "--out" && arg != "--credentials" && arg != "--jobs" &&
          arg != "--retry-for") {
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
        if (!ParseNumber(arg, value, 1, kMaxJobs, options.jobs, error)) return false;
      } else if (arg == "--retry-for") {
        if (!ParseNumber(arg, value, 0, kMaxRetryForSeconds, options.retryForSeconds, error)) return false;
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
