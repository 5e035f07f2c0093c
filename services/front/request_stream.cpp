/*
 * Stands between the HTTP library and the connection for one request: input comes from memory,
 * output goes to the TLS socket. The socket, the request text and the limits are held by reference
 * and must outlive the stream.
 */
#include "services/front/request_stream.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

void Describe(const sockaddr_storage& address, socklen_t size, std::string& ip, int& port) {
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  // The numeric flags avoid name lookups, which could block. On failure ip and port keep the
  // caller's values.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

ssize_t RequestStream::read(char* ptr, size_t size) {
  // Once the request is used up n is 0, which signals the end of input.
  std::size_t n = std::min(size, m_request.size() - m_read);
  std::memcpy(ptr, m_request.data() + m_read, n);
  m_read += n;
  return static_cast<ssize_t>(n);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
  // A failure is final: part of the data may have gone out, so nothing may follow it.
  if (m_failed) return -1;
  m_failed = !m_socket.WriteAll(ptr, size, std::chrono::steady_clock::now() + m_limits.write);
  return m_failed ? -1 : static_cast<ssize_t>(size);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(m_socket.fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    Describe(address, size, ip, port);
  }
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(m_socket.fd(), reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    Describe(address, size, ip, port);
  }
}
