#pragma once
// A TLS connection to a server on loopback that sends exactly the bytes a test gives it, for
// requests no well-behaved client would send.
#include <openssl/ssl.h>

#include <chrono>
#include <string>

class RawTlsConnection {
 public:
  // Connects to 127.0.0.1:port and completes the handshake; ok() tells whether it did.
  explicit RawTlsConnection(int port);
  ~RawTlsConnection();
  RawTlsConnection(const RawTlsConnection&) = delete;
  RawTlsConnection& operator=(const RawTlsConnection&) = delete;

  bool ok() const { return m_ssl != nullptr; }
  bool Send(const std::string& bytes);
  // Everything the server sends until it closes the connection or nothing arrives for idle.
  std::string Receive(std::chrono::seconds idle);

 private:
  int m_fd = -1;
  SSL_CTX* m_context = nullptr;
  SSL* m_ssl = nullptr;
};

// A plain TCP connection to 127.0.0.1:port (-1 on failure), for clients that never speak.
int ConnectLoopback(int port);
// Whether the server closed fd within wait, without sending anything.
bool ClosedWithin(int fd, std::chrono::seconds wait);
// The status code of an HTTP answer's first line, 0 when there is none.
int StatusOf(const std::string& answer);
