/*
 * Counts a thread before creating it and uncounts it after its work returns, so one still starting
 * up is already included.
 */
#include "client/net/transfer_threads.h"

#include <atomic>
#include <thread>

namespace {
std::atomic<int> g_running{0};
}  // namespace

void StartTransferThread(std::function<void()> work) {
  ++g_running;
  std::thread([work = std::move(work)] {
    work();
    --g_running;
  }).detach();
}

int TransferThreadsRunning() { return g_running.load(); }
