#pragma once
// What the HTTP library reads and writes for one request: the request as already read whole,
// and the answer going out on the TLS connection.
#include <httplib.h>

#include <string>

#include "services/front/request_limits.h"
#include "services/front/tls_socket.h"

class RequestStream : public httplib::Stream {
 public:
  RequestStream(TlsSocket& socket, const std::string& request, const RequestLimits& limits)
      : m_socket(socket), m_request(request), m_limits(limits) {}

  bool is_readable() const override { return m_read < m_request.size(); }
  bool is_writable() const override { return !m_failed; }
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return m_socket.fd(); }

 private:
  TlsSocket& m_socket;
  const std::string& m_request;
  const RequestLimits& m_limits;
  std::size_t m_read = 0;
  bool m_failed = false;
};
