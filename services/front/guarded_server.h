#pragma once
// The HTTPS server with the connection handling the HTTP library lacks: whole requests within
// RequestLimits, a thread per connection up to a bound, and a bound on the request bodies held.
// The library still parses, routes and answers each request.
#include <httplib.h>

#include <atomic>
#include <string>

#include "services/front/body_budget.h"
#include "services/front/connection_registry.h"
#include "services/front/request_limits.h"

class GuardedServer : public httplib::SSLServer {
 public:
  GuardedServer(const std::string& certFile, const std::string& keyFile,
                const RequestLimits& limits);

  // Listens on host:port (0: any free port) with a queue deep enough for bursts of clients;
  // the port, or -1.
  int Bind(const std::string& host, int port);
  // Graceful stop, first step: connections end after the request they are on, and those waiting
  // for one end now; new connections get one request each. stop() then closes the listener and
  // waits for the requests under way.
  void Drain() { m_draining = true; }

 private:
  bool process_and_close_socket(socket_t sock) override;
  // The requests of an admitted connection.
  void Serve(TlsSocket& socket, ConnectionRegistry::Member& member);
  // A connection past the bounds: a health or readiness check is answered from a small budget of
  // its own, anything else gets 503.
  void ServeOverBounds(TlsSocket& socket);

  RequestLimits m_limits;
  BodyBudget m_budget;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_draining{false};
  ConnectionRegistry m_registry;
  std::atomic<int> m_overBounds{0};
  std::atomic<int> m_answering{0};  // requests read whole and not yet answered
};
