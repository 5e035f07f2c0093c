/*
 * Opens TCP sockets to loopback and, for RawTlsConnection, runs an OpenSSL client handshake over
 * one and passes bytes through unchanged. m_ssl is set only once the handshake is complete, so
 * Send and Receive go by it. Reads are bounded by the socket's receive timeout, which each user
 * sets anew on the descriptor.
 */
#include "tests/services/raw_tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void SetReceiveTimeout(int fd, std::chrono::seconds wait) {
  timeval tv{static_cast<time_t>(wait.count()), 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ClosedWithin(int fd, std::chrono::seconds wait) {
  SetReceiveTimeout(fd, wait);
  char byte;
  ssize_t n = recv(fd, &byte, 1, 0);
  // A reset counts as closed. A timeout (n is -1 with another errno) and a received byte (n is 1)
  // do not.
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

int StatusOf(const std::string& answer) {
  // Nine characters of prefix and three digits make 12: "HTTP/1.1 404" gives 404, a bare "HTTP/1.1
  // " gives 0.
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

RawTlsConnection::RawTlsConnection(int port) : m_fd(ConnectLoopback(port)) {
  if (m_fd < 0) return;
  SetReceiveTimeout(m_fd, std::chrono::seconds(30));
  m_context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = m_context ? SSL_new(m_context) : nullptr;
  if (ssl && SSL_set_fd(ssl, m_fd) == 1 && SSL_connect(ssl) == 1) {
    m_ssl = ssl;
  } else if (ssl) {
    SSL_free(ssl);
  }
}

RawTlsConnection::~RawTlsConnection() {
  if (m_ssl) SSL_free(m_ssl);
  if (m_context) SSL_CTX_free(m_context);
  if (m_fd >= 0) close(m_fd);
}

bool RawTlsConnection::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (m_ssl && done < bytes.size()) {
    int n = SSL_write(m_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return m_ssl != nullptr;
}

std::string RawTlsConnection::Receive(std::chrono::seconds idle) {
  std::string answer;
  if (!m_ssl) return answer;
  SetReceiveTimeout(m_fd, idle);
  char chunk[16 * 1024];
  // Close, error and timeout all end the loop, and what came before is kept. The timeout runs anew
  // for each read, so a server that keeps sending can hold this longer than idle.
  for (int n; (n = SSL_read(m_ssl, chunk, sizeof chunk)) > 0;) {
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}
