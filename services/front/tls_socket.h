#pragma once
// One accepted TLS connection on a non-blocking socket: every wait has a deadline and ends early
// when the server stops, so no client can hold a thread longer than the server allows.
#include <openssl/ssl.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>

using Deadline = std::chrono::steady_clock::time_point;

class TlsSocket {
 public:
  // Takes ownership of fd; stopping and evicted (the connection is to close) are polled while
  // waiting.
  TlsSocket(SSL_CTX* context, int fd, const std::atomic<bool>& stopping, const std::atomic<bool>& evicted);
  ~TlsSocket();
  TlsSocket(const TlsSocket&) = delete;
  TlsSocket& operator=(const TlsSocket&) = delete;

  bool Handshake(Deadline deadline);
  // Bytes read (at most size), 0 when the peer closed, -1 on error or at the deadline.
  ssize_t Read(char* buffer, std::size_t size, Deadline deadline);
  // Waits for the first bytes of a request; false at the deadline, at stop or when giveUp is set.
  bool WaitForData(Deadline deadline, const std::atomic<bool>& giveUp);
  bool WriteAll(const char* data, std::size_t size, Deadline deadline);
  // Tells the peer nothing more will come, so it can hang up rather than wait.
  void EndOutput();
  bool TimedOut() const { return m_timedOut; }
  int fd() const { return m_fd; }

 private:
  // Waits until the socket is ready for what OpenSSL asked for; false at the deadline or stop.
  bool Wait(int sslError, Deadline deadline);

  int m_fd;
  SSL* m_ssl = nullptr;
  const std::atomic<bool>& m_stopping;
  const std::atomic<bool>& m_evicted;
  bool m_timedOut = false;
};
