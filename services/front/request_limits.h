#pragma once
// What one connection may send and how long it may take; a request beyond them is answered with
// the status named here and the connection is closed.
#include <chrono>
#include <cstddef>

struct RequestLimits {
  std::size_t maxTargetBytes = 2048;            // longer request target: 414
  std::size_t maxHeaderCount = 100;             // more header lines: 431
  std::size_t maxHeadBytes = 32 * 1024;         // longer request line and headers: 431
  std::size_t maxBodyBytes = 16 * 1024 * 1024;  // longer body: 413
  std::chrono::milliseconds handshake{5000};    // TLS set-up after the connection is accepted
  std::chrono::milliseconds idle{5000};         // waiting for the first byte of a request
  std::chrono::milliseconds request{20000};     // the whole request from its first byte: 408
  std::chrono::milliseconds write{10000};       // each write of the answer
};
