#pragma once
// When a recognition that met an outage is sent again, how long it waits before each attempt and
// how long one picture may take in all. The pages and pelornocr go by the same policy.
#include <chrono>
#include <functional>
#include <optional>

class CancelFlag;

struct RetryPolicy {
  // One attempt, from connecting to the last byte of its answer (the settings' recognitionTimeout).
  std::chrono::seconds attemptTime{40};
  std::chrono::milliseconds firstDelay{500};     // backoff before the first retry; doubles after
  std::chrono::milliseconds longestDelay{4000};  // backoff never grows past this
  std::chrono::milliseconds perPicture{120000};  // all attempts at one picture, waits included
  // A number in [0, 1) for each wait; empty: a random one. A wait is between half and all of
  // its backoff, so clients that met the same outage do not all come back at once.
  std::function<double()> jitter;
};

// The policy recognitions go by; SetRetryPolicy replaces it (pelornocr's --retry-for, tests).
// Any thread.
RetryPolicy GetRetryPolicy();
void SetRetryPolicy(RetryPolicy policy);

// The wait before retry number `retry` (1 for the first): what the service asked for in
// Retry-After, else the backoff with its jitter.
std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int retry,
                                     std::optional<std::chrono::seconds> retryAfter);

// The attempts at one picture, from its first until its time is spent.
class RetryBudget {
 public:
  // onWait is told each time a retry is waited for (the pages show that they wait).
  explicit RetryBudget(RetryPolicy policy = GetRetryPolicy(), std::function<void()> onWait = {});
  // After an attempt that met an outage: waits for the next and returns true; false at once
  // when the wait would end past the picture's time, or once cancel is called off.
  bool WaitBeforeRetry(std::optional<std::chrono::seconds> retryAfter, const CancelFlag* cancel);

 private:
  RetryPolicy m_policy;
  std::chrono::steady_clock::time_point m_end;
  int m_retries = 0;
  std::function<void()> m_onWait;
};
