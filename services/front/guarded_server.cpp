/*
 * Carries each accepted connection from handshake to close, with the library parsing and answering
 * only requests that have been read whole. The registry decides which path a connection takes:
 * admitted ones loop over their requests in Serve, the rest get at most one short exchange in
 * ServeOverBounds. Both read through a RequestReader given the one body budget, and hand the bytes
 * to the library as a RequestStream. The draining and stopping flags are shared with the
 * connection threads' queue, whose shutdown relies on the count of requests being answered.
 */
#include "services/front/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "services/front/connection_threads.h"
#include "services/front/incoming_request.h"
#include "services/front/refusal.h"
#include "services/front/request_stream.h"

namespace {

constexpr int kMaxConnections = 128;
// One client address may hold at most this many; past it, its longest idle one closes.
constexpr int kMaxConnectionsPerAddress = 48;
// Connections past the bounds that are still answered: health and readiness checks only.
constexpr int kMaxOverBounds = 8;
constexpr std::chrono::milliseconds kOverBoundsTime{2000};
constexpr int kMaxRequestsPerConnection = 100;
// Request bodies held at once by all connections together.
constexpr std::size_t kBodyBudgetBytes = 64 * 1024 * 1024;
// After a refusal the rest of what the client sends is read and dropped for a moment, so that
// it sees the answer rather than a reset connection.
constexpr std::chrono::milliseconds kDrainTime{1000};

std::chrono::steady_clock::time_point After(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

class CountedConnection {
 public:
  // The number is taken from the increment itself, so connections arriving together get different
  // ones; reading the count afterwards could give two the same.
  explicit CountedConnection(std::atomic<int>& count) : m_count(count), m_number(++count) {}
  ~CountedConnection() { --m_count; }
  int number() const { return m_number; }

 private:
  std::atomic<int>& m_count;
  int m_number;
};

std::string PeerAddress(int sock) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  char text[INET6_ADDRSTRLEN] = "";
  // Peers whose address cannot be read share "?" and so one per-address bound.
  if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "?";
  const void* address = peer.ss_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&peer)->sin_addr);
  return inet_ntop(peer.ss_family, address, text, sizeof text) ? text : "?";
}

bool IsHealthCheck(const std::string& request) {
  // The space or question mark ends the path, so "GET /healthy " does not match.
  for (const char* target : {"GET /health ", "GET /health?", "GET /ready ", "GET /ready?"})
    if (request.starts_with(target)) return true;
  return false;
}

void AnswerRefusal(TlsSocket& socket, int status, const RequestLimits& limits) {
  std::string answer = RefusalAnswer(status);
  if (!socket.WriteAll(answer.data(), answer.size(), After(limits.write))) return;
  socket.EndOutput();
  Deadline drainEnd = After(kDrainTime);
  char discard[16 * 1024];
  while (socket.Read(discard, sizeof discard, drainEnd) > 0) {
  }
}

}  // namespace

GuardedServer::GuardedServer(const std::string& certFile, const std::string& keyFile,
                             const RequestLimits& limits)
    : httplib::SSLServer(certFile.c_str(), keyFile.c_str()),
      m_limits(limits),
      m_budget(kBodyBudgetBytes),
      m_registry(kMaxConnections, kMaxConnectionsPerAddress) {
  new_task_queue = [this] { return new ConnectionThreads(m_draining, m_stopping, m_answering); };
}

int GuardedServer::Bind(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // The library listens with a queue of 5, which drops the connections of a burst of clients.
  if (bound > 0 && ::listen(svr_sock_, SOMAXCONN) != 0) return -1;
  return bound;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // Declared before the socket and so destroyed after it: the socket is given the member's evicted
  // flag, which must outlive it.
  const std::unique_ptr<ConnectionRegistry::Member> member = m_registry.Join(PeerAddress(sock));
  TlsSocket socket(ssl_context(), sock, m_stopping, member->evicted());
  if (member->admitted())
    Serve(socket, *member);
  else
    ServeOverBounds(socket);
  return true;
}

void GuardedServer::ServeOverBounds(TlsSocket& socket) {
  CountedConnection counted(m_overBounds);
  // With eight already counted, the next connection gets number 9 and is dropped before the
  // handshake, without an answer.
  if (counted.number() > kMaxOverBounds || !socket.Handshake(After(kOverBoundsTime))) return;
  RequestLimits limits = m_limits;
  limits.idle = limits.request = kOverBoundsTime;
  RequestReader reader(socket, limits, m_budget, m_stopping, m_draining);
  IncomingRequest request = reader.Next();
  if (request.outcome == IncomingRequest::Outcome::kClosed) return;
  if (request.outcome == IncomingRequest::Outcome::kRequest && IsHealthCheck(request.bytes)) {
    RequestStream stream(socket, request.bytes, m_limits);
    bool closed = false;
    process_request(stream, true, closed, {});
    return;
  }
  // A refused request keeps the reader's status; one read whole that is no health check gets 503.
  AnswerRefusal(socket, request.outcome == IncomingRequest::Outcome::kRefused ? request.status : 503, m_limits);
}

void GuardedServer::Serve(TlsSocket& socket, ConnectionRegistry::Member& member) {
  if (!socket.Handshake(After(m_limits.handshake))) return;
  RequestReader reader(socket, m_limits, m_budget, m_stopping, m_draining);
  for (int served = 1; served <= kMaxRequestsPerConnection && !m_stopping; ++served) {
    IncomingRequest request = reader.Next();
    if (request.outcome == IncomingRequest::Outcome::kClosed) break;
    if (request.outcome == IncomingRequest::Outcome::kRefused) {
      AnswerRefusal(socket, request.status, m_limits);
      break;
    }
    // EvictIdle passes over connections that are not idle, so an answer in progress is not cut off
    // to make room.
    member.SetIdle(false);
    // Counted until this pass of the loop ends, so that shutdown waits for the answer, up to its
    // time limit, before it sets stopping.
    CountedConnection answering(m_answering);
    RequestStream stream(socket, request.bytes, m_limits);
    bool closed = false;
    // Worked out before the request is processed, because the library must know while answering
    // that the hundredth request, or one taken while draining, is the last.
    bool last = served == kMaxRequestsPerConnection || m_draining;
    if (!process_request(stream, last, closed, {}) || closed || last) {
      break;
    }
    member.SetIdle(true);
  }
}
