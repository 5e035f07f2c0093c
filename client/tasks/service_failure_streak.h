#pragma once
// The "three service failures in a row" rule: after that many pictures failed by the service
// itself, the pictures still waiting are not tried (the next one would meet the same fault).
#include "client/net/failure_reason.h"

class ServiceFailureStreak {
 public:
  static constexpr int kFailuresToStop = 3;

  // One picture ended (kNone: recognised). True when it makes the streak long enough to stop;
  // the count then starts over.
  bool Ended(FailureReason failure);
  // A new run: earlier failures no longer count.
  void Reset() { m_failures = 0; }

 private:
  int m_failures = 0;
};
