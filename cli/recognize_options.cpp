/*
 * Turns the arguments into a RecognizeOptions in one pass: an option takes the argument after it
 * as its value, anything else is a path. ParseValue checks a value and stores it, with ParseCount
 * for the numbers. The first bad argument ends the pass with its reason in error; options then
 * holds whatever was stored before it and is not to be used. The default for jobs and the need for
 * a path wait until the pass is over, since options and paths may be mixed in any order.
 */
#include "cli/recognize_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <thread>
#include <utility>

#include "client/net/recognition_languages.h"

namespace {

// A new option needs its own branch in ParseValue too: the last branch there stores whatever is
// left as the credentials file.
constexpr std::array<std::string_view, 8> kValueOptions = {"--layout",   "--out",        "--credentials",
                                                           "--jobs",     "--format",     "--language",
                                                           "--page-limit", "--retry-for"};

// A whole number from least to most; false otherwise.
bool ParseCount(const std::string& value, int most, int& count, int least = 1) {
  // from_chars takes no leading blank or plus sign and stops at the first non-digit, so "12x"
  // fails on end and an empty value on problem. A number out of range is refused but still left in
  // count.
  const char* last = value.data() + value.size();
  const auto [end, problem] = std::from_chars(value.data(), last, count);
  return problem == std::errc() && end == last && count >= least && count <= most;
}

bool ParseValue(const std::string& option, const std::string& value, RecognizeOptions& options,
                std::string& error) {
  if (option == "--layout") {
    if (value != "lines" && value != "run") {
      error = "--layout takes lines or run, not " + value;
      return false;
    }
    options.formatType = value == "run" ? 1 : 0;
  } else if (option == "--format") {
    // Matched as a whole, so "pdf,txt" is refused; the files are written in the order listed.
    static const std::pair<std::string_view, std::vector<ResultKind>> kFormats[] = {
        {"txt", {ResultKind::kText}},
        {"json", {ResultKind::kJson}},
        {"pdf", {ResultKind::kPdf}},
        {"txt,pdf", {ResultKind::kText, ResultKind::kPdf}},
    };
    const auto format = std::ranges::find(kFormats, value, [](const auto& known) { return known.first; });
    if (format == std::end(kFormats)) {
      error = "--format takes txt, json, pdf or txt,pdf, not " + value;
      return false;
    }
    options.resultKinds = format->second;
  } else if (option == "--language") {
    options.language = KnownRecognitionLanguage(value);
    if (options.language.empty()) {
      error = "--language takes auto, zh-Hans, zh-Hant, ja, ko, en, fr, de, es, it or pt, not " + value;
      return false;
    }
  } else if (option == "--jobs") {
    if (!ParseCount(value, kMaxJobs, options.jobs)) {
      error = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not " + value;
      return false;
    }
  } else if (option == "--page-limit") {
    if (!ParseCount(value, kMaxPageLimit, options.pageLimit)) {
      error = "--page-limit takes a number from 1 to " + std::to_string(kMaxPageLimit) + ", not " + value;
      return false;
    }
  } else if (option == "--retry-for") {
    if (!ParseCount(value, kMaxRetryForSeconds, options.retryForSeconds, 0)) {
      error = "--retry-for takes a number from 0 to " + std::to_string(kMaxRetryForSeconds) + ", not " + value;
      return false;
    }
  } else if (value.empty()) {
    error = option + " needs a value";
    return false;
  } else {
    (option == "--out" ? options.outFolder : options.credentialsFile) = value;
  }
  return true;
}

}  // namespace

bool ParseRecognizeOptions(const std::vector<std::string>& args, RecognizeOptions& options,
                           std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      options.paths.push_back(arg);
      continue;
    }
    if (std::ranges::find(kValueOptions, arg) == kValueOptions.end()) {
      error = "unknown option " + arg;
      return false;
    }
    if (i + 1 == args.size()) {
      error = arg + " needs a value";
      return false;
    }
    // The next argument is consumed whatever it looks like: "--out --jobs" names a folder
    // "--jobs".
    if (!ParseValue(arg, args[++i], options, error)) return false;
  }
  // Still 0 means not given, as ParseCount refuses 0 for --jobs. hardware_concurrency may return 0
  // when it can't tell, which becomes 1; 128 cores become 64.
  if (options.jobs == 0)
    options.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, static_cast<unsigned>(kMaxJobs)));
  if (options.paths.empty()) {
    error = "no picture or folder given";
    return false;
  }
  return true;
}
