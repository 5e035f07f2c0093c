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
// Retry-After as seconds from now, from either of its forms; nothing when it is neither.
std::optional<std::chrono::seconds> ParseRetryAfter(const std::string& value);
// libcurl header callback reading "Retry-After: " into the OcrReply target.
std::size_t CaptureRetryAfter(char* line, std::size_t size, std::size_t count, void* target);
