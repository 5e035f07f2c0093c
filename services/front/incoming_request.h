#pragma once
// Reads whole HTTP/1.1 requests off a TLS connection within RequestLimits, before the HTTP
// library sees a byte of them: the library itself bounds neither the time a request takes nor
// the number of its headers, and it inflates compressed bodies before checking their size.
#include <cstddef>
#include <optional>
#include <string>

#include "services/front/body_budget.h"
#include "services/front/request_limits.h"
#include "services/front/tls_socket.h"

struct IncomingRequest {
  enum class Outcome { kRequest, kClosed, kRefused };
  Outcome outcome = Outcome::kClosed;
  int status = 0;     // with kRefused: the HTTP status to answer
  std::string bytes;  // with kRequest: request line, headers and body as the library reads them
  std::optional<BodyBudget::Reservation> room;  // with kRequest: held until it is answered
};

// Reads request after request from one connection; bytes of a pipelined next request are kept.
class RequestReader {
 public:
  // Once draining is set, a connection waiting for its next request ends; one whose request has
  // begun is read to the end.
  RequestReader(TlsSocket& socket, const RequestLimits& limits, BodyBudget& budget,
                const std::atomic<bool>& stopping, const std::atomic<bool>& draining)
      : m_socket(socket),
        m_limits(limits),
        m_budget(budget),
        m_stopping(stopping),
        m_draining(draining) {}

  // Waits at most the idle time for a request to begin. A request with "Expect: 100-continue"
  // gets its interim answer here, and the header is taken out.
  IncomingRequest Next();

 private:
  // Reads more bytes into m_pending; false at the deadline, at the peer's close or on error.
  bool Fill(Deadline deadline);
  IncomingRequest Ended() const;
  static IncomingRequest Refuse(int status);

  TlsSocket& m_socket;
  const RequestLimits& m_limits;
  BodyBudget& m_budget;
  const std::atomic<bool>& m_stopping;
  const std::atomic<bool>& m_draining;
  std::string m_pending;
};
