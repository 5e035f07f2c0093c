#include "client/net/reply_failure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <string_view>

#include "client/net/http.h"

namespace {

// A Retry-After longer than this is read as this: no picture waits an hour.
constexpr std::chrono::seconds kLongestRetryAfter{600};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

FailureReason TransferFailure(CURLcode code) {
  switch (code) {
    case CURLE_OK: return FailureReason::kNone;
    case CURLE_OPERATION_TIMEDOUT: return FailureReason::kTimeout;
    case CURLE_ABORTED_BY_CALLBACK: return FailureReason::kCancelled;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return FailureReason::kTlsUntrusted;
    default: return FailureReason::kUnreachable;
  }
}

FailureReason ReplyFailure(const OcrReply& reply) {
  if (reply.code != CURLE_OK) return TransferFailure(reply.code);
  switch (reply.status) {
    case 200: return FailureReason::kNone;
    case 401:
    case 403: return FailureReason::kCredentialsRefused;
    case 413: return FailureReason::kTooLarge;
    case 429: return FailureReason::kServiceBusy;
    // A proxy that reached no replica.
    case 502: return FailureReason::kUnreachable;
    // Busy when the service says when to come back; else the recognition ran out of time.
    case 503: return reply.retryAfter ? FailureReason::kServiceBusy : FailureReason::kTimeout;
    case 504: return FailureReason::kTimeout;
    default: return reply.status >= 500 ? FailureReason::kServiceFault : FailureReason::kServiceRefused;
  }
}

bool WorthRetrying(const OcrReply& reply) {
  if (reply.code != CURLE_OK)
    return CouldNotConnect(reply.code) || reply.code == CURLE_OPERATION_TIMEDOUT ||
           reply.code == CURLE_GOT_NOTHING || reply.code == CURLE_RECV_ERROR ||
           reply.code == CURLE_SEND_ERROR || reply.code == CURLE_SSL_CONNECT_ERROR ||
           reply.code == CURLE_PARTIAL_FILE;
  return reply.status == 429 || reply.status == 502 || reply.status == 503 || reply.status == 504;
}

std::optional<std::chrono::seconds> ParseRetryAfter(const std::string& value) {
  const std::string_view text = Trimmed(value);
  if (text.empty()) return std::nullopt;
  long long seconds = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (problem == std::errc() && end == text.data() + text.size()) {
    if (seconds < 0) return std::nullopt;
  } else {
    // The date form: how far ahead of this machine's clock it lies.
    const std::time_t at = curl_getdate(std::string(text).c_str(), nullptr);
    if (at < 0) return std::nullopt;
    seconds = std::max<long long>(0, static_cast<long long>(at - std::time(nullptr)));
  }
  return std::min(std::chrono::seconds(seconds), kLongestRetryAfter);
}

std::size_t CaptureRetryAfter(char* line, std::size_t size, std::size_t count, void* target) {
  static constexpr std::string_view kName = "retry-after:";
  const std::size_t n = size * count;
  const std::string_view header(line, n);
  if (header.size() >= kName.size() &&
      std::equal(kName.begin(), kName.end(), header.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    static_cast<OcrReply*>(target)->retryAfter = ParseRetryAfter(std::string(header.substr(kName.size())));
  return n;
}
