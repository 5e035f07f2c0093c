#pragma once
// The state shared by a batch file item and its job.
enum class ConvertState {
  kNotStarted,
  kWaiting,
  kRunning,
  kDone,
  kCancelled,
  kFailed,
};
