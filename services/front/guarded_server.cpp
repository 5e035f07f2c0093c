#include "services/front/guarded_server.h"

#include <sys/socket.h>

#include "services/front/connection_threads.h"
#include "services/front/incoming_request.h"
#include "services/front/refusal.h"
#include "services/front/request_stream.h"

namespace {

constexpr int kMaxConnections = 128;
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
  explicit CountedConnection(std::atomic<int>& count) : m_count(count), m_number(++count) {}
  ~CountedConnection() { --m_count; }
  int number() const { return m_number; }

 private:
  std::atomic<int>& m_count;
  int m_number;
};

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
      m_budget(kBodyBudgetBytes) {
  new_task_queue = [this] { return new ConnectionThreads(m_draining, m_stopping, m_answering); };
}

int GuardedServer::Bind(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // The library listens with a queue of 5, which drops the connections of a burst of clients.
  if (bound > 0 && ::listen(svr_sock_, SOMAXCONN) != 0) return -1;
  return bound;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  CountedConnection counted(m_connections);
  TlsSocket socket(ssl_context(), sock, m_stopping);
  if (counted.number() > kMaxConnections || !socket.Handshake(After(m_limits.handshake))) {
    return false;
  }
  RequestReader reader(socket, m_limits, m_budget, m_stopping, m_draining);
  for (int served = 1; served <= kMaxRequestsPerConnection && !m_stopping; ++served) {
    IncomingRequest request = reader.Next();
    if (request.outcome == IncomingRequest::Outcome::kClosed) break;
    if (request.outcome == IncomingRequest::Outcome::kRefused) {
      AnswerRefusal(socket, request.status, m_limits);
      break;
    }
    CountedConnection answering(m_answering);
    RequestStream stream(socket, request.bytes, m_limits);
    bool closed = false;
    bool last = served == kMaxRequestsPerConnection || m_draining;
    if (!process_request(stream, last, closed, {}) || closed || last) {
      break;
    }
  }
  return true;
}
