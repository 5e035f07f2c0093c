#pragma once
// Command line of pelornocr-server.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class EngineKind { kPpocr, kTesseract };

struct ServerOptions {
  std::filesystem::path dataFolder;
  // Nothing: the port kept in the data folder, else any free one (then kept); 0: any free port.
  std::optional<int> port;
  std::chrono::seconds tokenTtl{24 * 60 * 60};
  // From when a picture's work starts, not from its arrival. Under the client's own 20 seconds,
  // so it hears why rather than giving up.
  std::chrono::seconds recognitionTimeout{15};
  // Pictures recognised at once, pictures waiting for them, and the megapixels all of them may
  // declare together; nothing: derived from the machine (admission_limits.h).
  std::optional<std::size_t> recognitions;
  std::optional<std::size_t> queueLength;
  std::optional<long long> queueMegapixels;
  // Url mode may fetch from loopback and private networks (off: only public addresses).
  bool allowPrivateUrls = false;
  // Publish the sample release on the default channel when none is published (a demonstration).
  bool publishSampleRelease = false;
  // Nothing: PP-OCR when its models are installed, else Tesseract.
  std::optional<EngineKind> engine;
  // Threads each picture PP-OCR reads gets; nothing: from the cores (recognition_budget.h).
  std::optional<int> recognitionThreads;
  // PostgreSQL shared by replicas (postgresql://...); empty: the data folder's SQLite file.
  std::string database;
  // This replica's name in the log; empty: HOST:PORT.
  std::string replica;
  std::string listenAddress = "127.0.0.1";
  // The port clients reach the service at, a balancer's; 0: the server's own. Addresses the
  // server hands out (avatars, downloads, the settings file) use it.
  int publicPort = 0;
  // On SIGTERM, how long the server answers "not ready" before it stops taking connections,
  // so a balancer sends no new ones.
  std::chrono::seconds drainTime{0};
  // Failed sign-ins per account and per client address within a window before they wait.
  int signInLimit = 5;
  std::chrono::seconds signInWindow{60};
};

inline constexpr char kServerUsage[] =
    "usage: pelornocr-server --data DIR [--port N] [--token-ttl SECONDS]\n"
    "                        [--recognition-timeout SECONDS] [--allow-private-urls]\n"
    "                        [--recognitions N] [--recognition-threads N] [--queue-length N]\n"
    "                        [--queue-megapixels N] [--engine ppocr|tesseract]\n"
    "                        [--publish-sample-release]\n"
    "                        [--database postgresql://...] [--replica NAME] [--listen ADDRESS]\n"
    "                        [--drain-time SECONDS] [--public-port N]\n"
    "                        [--sign-in-limit N] [--sign-in-window SECONDS]";

// The options, or nothing with a message in error.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error);
