#pragma once
// What a recognition answer that is not a success stands for, and whether it is worth another
// attempt.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "client/net/failure_reason.h"

// One recognition request as it went: the response wrapper, the transfer's result, the HTTP
// status (0 when no answer arrived), the service's error code and its Retry-After.
struct OcrReply {
  std::string wrapper;
  std::string body;  // the answer's body as it came (UTF-8)
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string errorCode;
  std::optional<std::chrono::seconds> retryAfter;
};

// The failure a transfer that ended with code stands for.
FailureReason TransferFailure(CURLcode code);
// The failure an answer other than 200 (or no answer) stands for.
FailureReason ReplyFailure(const OcrReply& reply);
// An outage a later attempt may not meet: no connection, a transfer time-out, 429, 502, 503, 504.
bool WorthRetrying(const OcrReply& reply);
// A Retry-After the service asked for, within what any picture waits at once.
std::chrono::seconds RetryAfterWithin(std::chrono::seconds asked);
