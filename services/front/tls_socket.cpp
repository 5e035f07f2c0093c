/*
 * Runs TLS over one accepted socket without letting a slow peer hold the thread past a deadline.
 * Handshake, Read and WriteAll share one pattern: try the OpenSSL call, and when it needs the
 * socket to become readable or writable, Wait for that and try again. Handshake must succeed
 * first, as Read and WriteAll use the SSL object without checking that the constructor got one.
 * The two flags are held by reference and must outlive the socket.
 */
#include "services/front/tls_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

// How often a wait looks at the stop flag.
constexpr std::chrono::milliseconds kStopPoll{250};

}  // namespace

TlsSocket::TlsSocket(SSL_CTX* context, int fd, const std::atomic<bool>& stopping,
                     const std::atomic<bool>& evicted)
    : m_fd(fd), m_stopping(stopping), m_evicted(evicted) {
  // A blocking socket would hold the thread inside the OpenSSL call, where neither the deadline
  // nor the flags are looked at.
  int flags = fcntl(m_fd, F_GETFL, 0);
  if (flags >= 0) fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
  m_ssl = SSL_new(context);
  if (m_ssl && SSL_set_fd(m_ssl, m_fd) != 1) {
    SSL_free(m_ssl);
    m_ssl = nullptr;
  }
}

TlsSocket::~TlsSocket() {
  if (m_ssl) {
    // One try, and only on a connection that got that far: a peer that does not read must not
    // hold us.
    if (SSL_is_init_finished(m_ssl)) SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
  }
  // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it.
  close(m_fd);
}

bool TlsSocket::Wait(int sslError, Deadline deadline) {
  pollfd target{m_fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
  for (;;) {
    if (m_stopping || m_evicted) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      m_timedOut = true;
      return false;
    }
    // With 600 ms left the polls last up to 250, 250 and 100 ms, so a flag set by another thread
    // is noticed within about 250 ms.
    int ms = static_cast<int>(std::min(left, kStopPoll).count());
    int ready = poll(&target, 1, ms);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool TlsSocket::WaitForData(Deadline deadline, const std::atomic<bool>& giveUp) {
  pollfd target{m_fd, POLLIN, 0};
  // Bytes OpenSSL has already decrypted no longer show on the socket, so poll alone could sleep
  // while a request is waiting.
  while (SSL_pending(m_ssl) == 0 && !giveUp && !m_stopping && !m_evicted) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int ready = poll(&target, 1, static_cast<int>(std::min(left, kStopPoll).count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return SSL_pending(m_ssl) > 0;
}

bool TlsSocket::Handshake(Deadline deadline) {
  if (!m_ssl) return false;
  for (;;) {
    int result = SSL_accept(m_ssl);
    if (result == 1) return true;
    int error = SSL_get_error(m_ssl, result);
    if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || !Wait(error, deadline)) {
      return false;
    }
  }
}

ssize_t TlsSocket::Read(char* buffer, std::size_t size, Deadline deadline) {
  int want = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
  for (;;) {
    int result = SSL_read(m_ssl, buffer, want);
    if (result > 0) return result;
    int error = SSL_get_error(m_ssl, result);
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      // A peer that hangs up without a close notice has still closed.
      return error == SSL_ERROR_SYSCALL || error == SSL_ERROR_SSL ? 0 : -1;
    }
    if (!Wait(error, deadline)) return -1;
  }
}

void TlsSocket::EndOutput() {
  if (SSL_is_init_finished(m_ssl)) SSL_shutdown(m_ssl);
}

bool TlsSocket::WriteAll(const char* data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    // After an unfinished write OpenSSL expects the same data and length again; both change only
    // once a result is positive.
    int result = SSL_write(m_ssl, data, chunk);
    if (result > 0) {
      data += result;
      size -= static_cast<std::size_t>(result);
      continue;
    }
    int error = SSL_get_error(m_ssl, result);
    if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || !Wait(error, deadline)) {
      return false;
    }
  }
  return true;
}
