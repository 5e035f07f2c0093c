/*
 * Cuts the byte stream of one TLS connection into whole requests. Next calls Fill, which appends
 * to m_pending, until the head is complete; CheckRequestHead then judges it, the budget reserves
 * room, and the rest of the body is read. Bytes beyond the request stay in m_pending for the
 * following call, so a connection needs the same reader throughout.
 */
#include "services/front/incoming_request.h"

#include "services/front/request_head.h"

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// Room for the method and version around the longest target.
constexpr std::size_t kRequestLineSlack = 32;
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

std::chrono::steady_clock::time_point After(std::chrono::milliseconds span) {
  return std::chrono::steady_clock::now() + span;
}

}  // namespace

IncomingRequest RequestReader::Refuse(int status) {
  IncomingRequest request;
  request.outcome = IncomingRequest::Outcome::kRefused;
  request.status = status;
  return request;
}

// A timeout becomes a 408 refusal; any other failed read gives the default kClosed, which has no
// status to answer.
IncomingRequest RequestReader::Ended() const {
  return m_socket.TimedOut() ? Refuse(408) : IncomingRequest{};
}

bool RequestReader::Fill(Deadline deadline) {
  char chunk[kReadChunk];
  ssize_t n = m_socket.Read(chunk, sizeof chunk, deadline);
  if (n <= 0) return false;
  m_pending.append(chunk, static_cast<std::size_t>(n));
  return true;
}

IncomingRequest RequestReader::Next() {
  // Empty lines before a request are allowed and skipped.
  while (m_pending.starts_with("\r\n")) m_pending.erase(0, 2);
  if (m_pending.empty()) {
    const Deadline idleEnd = After(m_limits.idle);
    if (!m_socket.WaitForData(idleEnd, m_draining) || !Fill(idleEnd)) return IncomingRequest{};
  }
  // One deadline covers the head, the wait for room and the body, so bytes trickling in do not
  // extend it.
  const Deadline deadline = After(m_limits.request);

  std::size_t headEnd;
  while ((headEnd = m_pending.find("\r\n\r\n")) == std::string::npos) {
    // Without a CR LF the request line is still growing: at the default limit, more than 2048 + 32
    // = 2080 pending bytes give 414, not 431.
    if (m_pending.find("\r\n") == std::string::npos &&
        m_pending.size() > m_limits.maxTargetBytes + kRequestLineSlack) {
      return Refuse(414);
    }
    if (m_pending.size() > m_limits.maxHeadBytes) return Refuse(431);
    if (!Fill(deadline)) return Ended();
  }
  // The loop measures only unfinished heads, so one completed by the last read is checked here.
  if (headEnd + 4 > m_limits.maxHeadBytes) return Refuse(431);
  std::string head = m_pending.substr(0, headEnd + 2);
  RequestHead checked = CheckRequestHead(head, m_limits);
  if (checked.status != 0) return Refuse(checked.status);

  IncomingRequest request;
  // Room comes before the interim answer, so no client is told to continue with a body that cannot
  // be held.
  request.room = m_budget.Reserve(checked.contentLength, deadline, m_stopping);
  if (!request.room) return Refuse(503);
  if (checked.expectsContinue) {
    // Answered here, so the library must not see the header and answer it again.
    std::size_t at = static_cast<std::size_t>(checked.expectLine.data() - head.data());
    // The 2 covers the line's CR LF. expectLine is no longer valid after this, while headEnd still
    // fits m_pending, which keeps the header.
    head.erase(at, checked.expectLine.size() + 2);
    if (!m_socket.WriteAll(kContinue, sizeof kContinue - 1, After(m_limits.write))) {
      return IncomingRequest{};
    }
  }

  const std::size_t total = headEnd + 4 + checked.contentLength;
  m_pending.reserve(total);
  while (m_pending.size() < total) {
    if (!Fill(deadline)) return Ended();
  }
  request.outcome = IncomingRequest::Outcome::kRequest;
  request.bytes.reserve(head.size() + 2 + checked.contentLength);
  request.bytes.append(head).append("\r\n").append(m_pending, headEnd + 4, checked.contentLength);
  m_pending.erase(0, total);
  return request;
}
