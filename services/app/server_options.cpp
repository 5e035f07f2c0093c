/*
 * Reads the command line into ServerOptions, or gives no options and one message about the first
 * problem met. Arguments are taken from left to right: switches stand alone, every other option
 * uses up the argument after it. A repeated option overwrites the earlier value. Each numeric
 * range is checked before its value is stored, which keeps the narrowing casts lossless.
 */
#include "services/app/server_options.h"

#include <charconv>

namespace {

// The whole text must be the number: "80x" stops before the end, and "", " 80" and "+80" don't
// parse at all. Numbers too large for long long fail through ec. value may already be changed when
// this returns false, so callers use it after success only.
bool ParseNumber(const std::string& text, long long low, long long high, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= low && value <= high;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // The switches are handled before the check for a following argument, so they can come last on
    // the line.
    if (name == "--allow-private-urls") {
      options.allowPrivateUrls = true;
      continue;
    }
    if (name == "--publish-sample-release") {
      options.publishSampleRelease = true;
      continue;
    }
    // Nothing follows this argument. The list of names separates a known option lacking its value
    // from an unknown word, so a new option that takes a value belongs here as well as in the
    // chain below.
    if (i + 1 >= args.size()) {
      error = name == "--data" || name == "--port" || name == "--token-ttl" ||
                      name == "--recognition-timeout" || name == "--engine" ||
                      name == "--recognitions" || name == "--queue-length" ||
                      name == "--queue-megapixels" ||
                      name == "--database" || name == "--replica" || name == "--listen" ||
                      name == "--drain-time" || name == "--public-port" ||
                      name == "--recognition-threads" ||
                      name == "--sign-in-limit" || name == "--sign-in-window"
                  ? name + " needs a value"
                  : "unknown argument " + name;
      return std::nullopt;
    }
    // Whatever comes next is taken as the value, even if it looks like an option: "--data --port"
    // names a folder "--port".
    const std::string& value = args[++i];
    long long number = 0;
    if (name == "--data") {
      options.dataFolder = value;
    } else if (name == "--port") {
      // 0 is accepted and differs from leaving the option out, because options.port is then set:
      // the server lets the system pick a port and skips the kept one.
      if (!ParseNumber(value, 0, 65535, number)) {
        error = "--port must be a number from 0 to 65535";
        return std::nullopt;
      }
      options.port = static_cast<int>(number);
    } else if (name == "--token-ttl") {
      // The upper bound is ten years, 315,360,000 seconds.
      if (!ParseNumber(value, 1, 10LL * 365 * 24 * 60 * 60, number)) {
        error = "--token-ttl must be a positive number of seconds";
        return std::nullopt;
      }
      options.tokenTtl = std::chrono::seconds(number);
    } else if (name == "--sign-in-limit") {
      if (!ParseNumber(value, 1, 1000, number)) {
        error = "--sign-in-limit must be a number from 1 to 1000";
        return std::nullopt;
      }
      options.signInLimit = static_cast<int>(number);
    } else if (name == "--sign-in-window") {
      if (!ParseNumber(value, 1, 24 * 60 * 60, number)) {
        error = "--sign-in-window must be a number of seconds from 1 to 86400";
        return std::nullopt;
      }
      options.signInWindow = std::chrono::seconds(number);
    } else if (name == "--recognition-timeout") {
      if (!ParseNumber(value, 1, 3600, number)) {
        error = "--recognition-timeout must be a number of seconds from 1 to 3600";
        return std::nullopt;
      }
      options.recognitionTimeout = std::chrono::seconds(number);
    } else if (name == "--recognitions") {
      if (!ParseNumber(value, 1, 1024, number)) {
        error = "--recognitions must be a number from 1 to 1024";
        return std::nullopt;
      }
      options.recognitions = static_cast<std::size_t>(number);
    } else if (name == "--queue-length") {
      // 0 is a valid choice here, meaning that no picture may wait.
      if (!ParseNumber(value, 0, 100000, number)) {
        error = "--queue-length must be a number from 0 to 100000";
        return std::nullopt;
      }
      options.queueLength = static_cast<std::size_t>(number);
    } else if (name == "--queue-megapixels") {
      if (!ParseNumber(value, 1, 1000000, number)) {
        error = "--queue-megapixels must be a number from 1 to 1000000";
        return std::nullopt;
      }
      // Stays in megapixels; ChosenAdmissionLimits multiplies by 1,000,000, and the largest value
      // gives 10^12, well within long long.
      options.queueMegapixels = number;
    } else if (name == "--engine") {
      if (value != "ppocr" && value != "tesseract") {
        error = "--engine must be ppocr or tesseract";
        return std::nullopt;
      }
      options.engine = value == "ppocr" ? EngineKind::kPpocr : EngineKind::kTesseract;
    } else if (name == "--recognition-threads") {
      if (!ParseNumber(value, 1, 256, number)) {
        error = "--recognition-threads must be a number from 1 to 256";
        return std::nullopt;
      }
      options.recognitionThreads = static_cast<int>(number);
    } else if (name == "--database") {
      // Checks the scheme alone; the rest of the address is left to the database connection.
      if (!value.starts_with("postgresql://") && !value.starts_with("postgres://")) {
        error = "--database must be a postgresql:// address";
        return std::nullopt;
      }
      options.database = value;
    } else if (name == "--replica") {
      // An empty name would count as not given, and the server would use host and port instead.
      if (value.empty()) {
        error = "--replica needs a name";
        return std::nullopt;
      }
      options.replica = value;
    } else if (name == "--listen") {
      options.listenAddress = value;
    } else if (name == "--public-port") {
      // Starts at 1 because a publicPort of 0 stands for "same as the listening port".
      if (!ParseNumber(value, 1, 65535, number)) {
        error = "--public-port must be a number from 1 to 65535";
        return std::nullopt;
      }
      options.publicPort = static_cast<int>(number);
    } else if (name == "--drain-time") {
      if (!ParseNumber(value, 0, 600, number)) {
        error = "--drain-time must be a number of seconds from 0 to 600";
        return std::nullopt;
      }
      options.drainTime = std::chrono::seconds(number);
    } else {
      // Reached by an unknown name that has another argument after it; as the last argument it is
      // caught above.
      error = "unknown argument " + name;
      return std::nullopt;
    }
  }
  // Checked after the loop so that --data may stand anywhere; an empty value for it is refused
  // here too.
  if (options.dataFolder.empty()) {
    error = "--data DIR is required";
    return std::nullopt;
  }
  return options;
}
