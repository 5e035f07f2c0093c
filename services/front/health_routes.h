#pragma once
// Addresses a balancer asks: /health answers while the process serves at all, /ready only while
// it takes new work (its engine warmed up and no stop under way).
#include <httplib.h>

#include <atomic>

inline constexpr char kHealthPath[] = "/health";
inline constexpr char kReadyPath[] = "/ready";

// stopping must outlive the server.
void RegisterHealthRoutes(httplib::Server& server, const std::atomic<bool>& stopping);
