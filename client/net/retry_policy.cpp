/*
 * Keeps the process-wide retry policy and works out and sits through the waits between attempts at
 * one picture. A RetryBudget copies its policy and fixes its end time when it is made, so a later
 * SetRetryPolicy does not touch a budget already running.
 */
#include "client/net/retry_policy.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>

#include "client/app/settings.h"
#include "client/net/cancel_flag.h"

namespace {

// How often a wait looks at its cancel flag.
constexpr std::chrono::milliseconds kCancelPoll{50};

std::mutex g_lock;
std::optional<RetryPolicy> g_policy;

double RandomJitter() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

}  // namespace

RetryPolicy GetRetryPolicy() {
  std::lock_guard lock(g_lock);
  // The settings are read once, on the first call, and not at all if SetRetryPolicy came earlier.
  // This happens with g_lock held, so GetAppSettings must not come back into this function.
  if (!g_policy) {
    g_policy.emplace();
    g_policy->attemptTime = std::chrono::seconds(GetAppSettings().recognitionTimeoutSeconds);
  }
  return *g_policy;
}

void SetRetryPolicy(RetryPolicy policy) {
  std::lock_guard lock(g_lock);
  g_policy = std::move(policy);
}

std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, int retry,
                                     std::optional<std::chrono::seconds> retryAfter) {
  if (retryAfter) return *retryAfter;
  std::chrono::milliseconds backoff = policy.firstDelay;
  // With 500 ms and a 4000 ms limit, retries 1 to 5 back off 500, 1000, 2000, 4000 and 4000 ms.
  // Stopping at the limit also keeps a large retry number from overflowing.
  for (int i = 1; i < retry && backoff < policy.longestDelay; ++i) backoff *= 2;
  backoff = std::min(backoff, policy.longestDelay);
  const double jitter = std::clamp(policy.jitter ? policy.jitter() : RandomJitter(), 0.0, 1.0);
  // Jitter 0 gives half the backoff and 1 all of it: 2000 ms with jitter 0.5 becomes 1500 ms.
  return std::chrono::milliseconds(
      static_cast<long long>(static_cast<double>(backoff.count()) * (0.5 + jitter / 2)));
}

RetryBudget::RetryBudget(RetryPolicy policy, std::function<void()> onWait)
    : m_policy(std::move(policy)),
      m_end(std::chrono::steady_clock::now() + m_policy.perPicture),
      m_onWait(std::move(onWait)) {}

bool RetryBudget::WaitBeforeRetry(std::optional<std::chrono::seconds> retryAfter,
                                  const CancelFlag* cancel) {
  const auto until = std::chrono::steady_clock::now() + RetryDelay(m_policy, ++m_retries, retryAfter);
  // A retry that could not even start within the picture's time only delays its failure.
  if (until >= m_end) return false;
  // Told only after the time check, so a refused retry is not announced as a wait.
  if (m_onWait) m_onWait();
  while (std::chrono::steady_clock::now() < until) {
    if (cancel && cancel->Cancelled()) return false;
    // Sleeping in slices of at most kCancelPoll lets a cancel be noticed soon; the last slice is
    // cut to the time left.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kCancelPoll, until - std::chrono::steady_clock::now()));
  }
  return !(cancel && cancel->Cancelled());
}
