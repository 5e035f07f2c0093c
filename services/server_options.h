#pragma once
// Command line of pelornocr-server.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ServerOptions {
  std::filesystem::path dataFolder;
  int port = 0;  // 0: any free port
  std::chrono::seconds tokenTtl{24 * 60 * 60};
};

inline constexpr char kServerUsage[] =
    "usage: pelornocr-server --data DIR [--port N] [--token-ttl SECONDS]";

// The options, or nothing with a message in error.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error);
