#pragma once
// The state shared by a batch file item and its job.
enum ConvertState : int {
  NotStarted = 0,
  Waiting = 1,
  Running = 2,
  Done = 3,
  Cancelled = 4,
  Failed = -1,
};
