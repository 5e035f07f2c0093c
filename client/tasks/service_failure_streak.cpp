/*
 * Counts service failures in a row; any other outcome clears the count.
 */
#include "client/tasks/service_failure_streak.h"

bool ServiceFailureStreak::Ended(FailureReason failure) {
  if (!IsServiceFailure(failure)) {
    m_failures = 0;
    return false;
  }
  if (++m_failures < kFailuresToStop) return false;
  m_failures = 0;
  return true;
}
