#pragma once
// The install window's side in tests, recording what the install worker told it.
#include <mutex>
#include <vector>

#include "updater/install_task.h"

class RecordingReporter : public InstallReporter {
 public:
  void SetProgress(int percent) override {
    std::lock_guard lock(mutex);
    progress.push_back(percent);
  }
  void ShowFailure(InstallFailure reason) override {
    failed = true;
    why = reason;
  }
  void SendInstallDone() override { done = true; }

  std::mutex mutex;
  std::vector<int> progress;
  bool failed = false;
  InstallFailure why{};
  bool done = false;
};
