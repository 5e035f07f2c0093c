/*
 * Turns the outcome of one recognition request into a failure reason and into a yes or no on
 * trying again. The transfer result is judged first, and the HTTP status counts only once the
 * transfer itself succeeded. ReplyFailure and WorthRetrying decide separately, so a status given a
 * new meaning in one has to be considered in the other as well.
 */
#include "client/net/reply_failure.h"

#include <algorithm>

#include "client/net/http.h"

namespace {

// A Retry-After longer than this is read as this: no picture waits an hour.
constexpr std::chrono::seconds kLongestRetryAfter{600};

}  // namespace

FailureReason TransferFailure(CURLcode code) {
  switch (code) {
    case CURLE_OK: return FailureReason::kNone;
    case CURLE_OPERATION_TIMEDOUT: return FailureReason::kTimeout;
    case CURLE_ABORTED_BY_CALLBACK: return FailureReason::kCancelled;
    // Certificate problems get a reason of their own; CURLE_SSL_CONNECT_ERROR is not among them
    // and ends as kUnreachable.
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
    // Unlisted codes split at 500: 500 is a kServiceFault, while 404 is kServiceRefused, and so is
    // 204, because 200 alone counts as success.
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

// This can only shorten a wait: 3600 s becomes 600 s, and 30 s stays 30 s.
std::chrono::seconds RetryAfterWithin(std::chrono::seconds asked) { return std::min(asked, kLongestRetryAfter); }
