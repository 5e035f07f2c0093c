// The one retry policy of the pages and pelornocr: what is tried again, how long it waits, and
// when a picture's time is spent.
#include "client/net/retry_policy.h"

#include <gtest/gtest.h>

#include "client/net/cancel_flag.h"
#include "client/net/reply_failure.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Pins the random part, so that a delay can be worked out by hand: 0 stands for the shortest wait
// of a step and 1 for the longest.
RetryPolicy FixedJitter(double jitter) {
  RetryPolicy policy;
  policy.firstDelay = milliseconds(500);
  policy.longestDelay = milliseconds(8000);
  policy.jitter = [jitter] { return jitter; };
  return policy;
}

// Each step is 500 ms doubled per earlier retry and capped at 8000; half of it is fixed and the
// jitter scales the other half. Retry 4 with jitter 0 has a step of 4000 and waits 2000. Retry 40
// with 0.5 waits 4000 + 2000 = 6000, which also shows that so many doublings do not overflow.
TEST(RetryDelay, BackoffDoublesUpToItsLongestWithJitterBetweenHalfAndAll) {
  struct Case {
    int retry;
    double jitter;
    long long expected;
  } cases[] = {
      {1, 1.0, 500},  {1, 0.0, 250},  {2, 1.0, 1000}, {3, 1.0, 2000}, {5, 1.0, 8000},
      {9, 1.0, 8000}, {40, 0.5, 6000}, {4, 0.0, 2000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RetryDelay(FixedJitter(c.jitter), c.retry, std::nullopt).count(), c.expected)
        << "retry " << c.retry << " jitter " << c.jitter;
  // A random jitter stays within the same bounds.
  for (int i = 0; i < 100; ++i) {
    // The default policy's third step is 2000 ms, so its random jitter has to land between 1000
    // and 2000.
    const milliseconds delay = RetryDelay(RetryPolicy{}, 3, std::nullopt);
    EXPECT_GE(delay.count(), 1000);
    EXPECT_LE(delay.count(), 2000);
  }
}

// The service's figure replaces the backoff, with no jitter and no cap applied here: 3 s where the
// first step would give 250 ms, and no wait at all where the seventh would give 8000 ms.
TEST(RetryDelay, RetryAfterIsWaitedAsTheServiceAsked) {
  EXPECT_EQ(RetryDelay(FixedJitter(0.0), 1, seconds(3)), milliseconds(3000));
  EXPECT_EQ(RetryDelay(FixedJitter(1.0), 7, seconds(0)), milliseconds(0));
}

TEST(RetryBudget, AWaitThatWouldEndPastThePicturesTimeIsNotWaited) {
  RetryPolicy policy = FixedJitter(0.0);
  // Keeps the one real wait of this test at about a millisecond: half of 2, as the jitter is 0.
  policy.firstDelay = milliseconds(2);
  policy.perPicture = std::chrono::hours(1);
  int waits = 0;
  RetryBudget roomy(policy, [&waits] { ++waits; });
  EXPECT_TRUE(roomy.WaitBeforeRetry(std::nullopt, nullptr));
  EXPECT_TRUE(roomy.WaitBeforeRetry(seconds(0), nullptr));
  EXPECT_EQ(waits, 2);
  // Two hours do not fit into the one hour allowed, so the answer is no straight away and the wait
  // hook is not called.
  EXPECT_FALSE(roomy.WaitBeforeRetry(seconds(7200), nullptr));
  EXPECT_EQ(waits, 2);

  policy.perPicture = milliseconds(0);
  RetryBudget none(policy);
  // With no time allowed, even a wait of zero is refused.
  EXPECT_FALSE(none.WaitBeforeRetry(seconds(0), nullptr));

  policy.perPicture = std::chrono::hours(1);
  CancelFlag cancel;
  // Cancelled before the wait begins; the budget has room, so the refusal can only come from the
  // flag.
  cancel.Cancel();
  RetryBudget cancelled(policy);
  EXPECT_FALSE(cancelled.WaitBeforeRetry(seconds(0), &cancel));
}

// A status counts only when the transfer itself succeeded, so the curl errors carry 0. A 503 is
// read as busy with a Retry-After and as a timeout without one. A 500 is not tried again, while
// 502, 503 and 504 are.
TEST(ReplyFailure, EachAnswerHasItsOwnReasonAndOnlyOutagesAreTriedAgain) {
  struct Case {
    CURLcode code;
    long status;
    bool retryAfter;
    FailureReason reason;
    bool retried;
  } cases[] = {
      {CURLE_COULDNT_CONNECT, 0, false, FailureReason::kUnreachable, true},
      {CURLE_GOT_NOTHING, 0, false, FailureReason::kUnreachable, true},
      {CURLE_RECV_ERROR, 0, false, FailureReason::kUnreachable, true},
      {CURLE_OPERATION_TIMEDOUT, 0, false, FailureReason::kTimeout, true},
      {CURLE_PEER_FAILED_VERIFICATION, 0, false, FailureReason::kTlsUntrusted, false},
      {CURLE_ABORTED_BY_CALLBACK, 0, false, FailureReason::kCancelled, false},
      {CURLE_OK, 400, false, FailureReason::kServiceRefused, false},
      {CURLE_OK, 401, false, FailureReason::kCredentialsRefused, false},
      {CURLE_OK, 413, false, FailureReason::kTooLarge, false},
      {CURLE_OK, 429, true, FailureReason::kServiceBusy, true},
      {CURLE_OK, 500, false, FailureReason::kServiceFault, false},
      {CURLE_OK, 502, false, FailureReason::kUnreachable, true},
      {CURLE_OK, 503, true, FailureReason::kServiceBusy, true},
      {CURLE_OK, 503, false, FailureReason::kTimeout, true},
      {CURLE_OK, 504, false, FailureReason::kTimeout, true},
  };
  for (const Case& c : cases) {
    OcrReply reply;
    reply.code = c.code;
    reply.status = c.status;
    if (c.retryAfter) reply.retryAfter = seconds(1);
    EXPECT_EQ(ReplyFailure(reply), c.reason) << c.code << " " << c.status;
    EXPECT_EQ(WorthRetrying(reply), c.retried) << c.code << " " << c.status;
  }
}

// Short waits pass unchanged; a longer one is cut to 600 seconds, so a huge header value cannot
// hold a picture up.
TEST(RetryAfterWithin, NoPictureWaitsLongerThanTenMinutesAtOnce) {
  EXPECT_EQ(RetryAfterWithin(seconds(3)), seconds(3));
  EXPECT_EQ(RetryAfterWithin(seconds(99999999)), seconds(600));
}

}  // namespace
