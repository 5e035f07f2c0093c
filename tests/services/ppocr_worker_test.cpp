// The server's side of the worker protocol against workers that misbehave: every fault ends the
// request with a defined answer, within its deadline, and the worker is started anew.
#include "services/ppocr_worker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include "services/ppocr_install.h"

namespace {

using Clock = std::chrono::steady_clock;
using Status = WorkerAnswer::Status;

// The reason for a missing installation is dropped: without one, the tests take the node at
// /usr/bin/node.
std::filesystem::path Node() {
  std::string why;
  // The real worker's installation names the node the server would run.
  std::optional<PpocrInstall> install = FindPpocrWorker(why);
  return install ? install->node : std::filesystem::path("/usr/bin/node");
}

PpocrWorker Misbehaving() {
  return PpocrWorker(Node(), PELORN_SOURCE_DIR "/tests/services/misbehaving_worker.mjs");
}

}  // namespace

TEST(PpocrWorkerTest, EveryFaultEndsTheRequestAndStartsTheWorkerAnew) {
  const std::pair<const char*, Status> faults[] = {
      {"not-json", Status::kFailed},     {"endless-line", Status::kFailed},
      {"wrong-id", Status::kFailed},     {"dies", Status::kFailed},
      {"no-answer", Status::kTimedOut},
  };
  for (const auto& [fault, status] : faults) {
    // The script is told its fault through the environment, so the variable has to be set before
    // Start creates the process.
    setenv("PELORN_WORKER_FAULT", fault, 1);
    PpocrWorker worker = Misbehaving();
    std::string error;
    ASSERT_TRUE(worker.Start(Clock::now() + std::chrono::seconds(30), error)) << error;
    const pid_t first = worker.pid();
    // The "no-answer" fault uses up these two seconds. The half second allowed beyond them is for
    // ending the worker.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    WorkerAnswer answer = worker.Ask("AAAA", deadline);
    EXPECT_LT(Clock::now(), deadline + std::chrono::milliseconds(500)) << fault;
    EXPECT_EQ(answer.status, status) << fault;
    EXPECT_FALSE(answer.error.empty()) << fault;
    EXPECT_EQ(worker.pid(), -1) << fault;
    // Signal 0 sends nothing and only asks whether the process exists. An unreaped zombie would
    // still count as existing, so a failure here also shows that the server waited for its child.
    EXPECT_NE(kill(first, 0), 0) << fault << ": the worker is gone, reaped";
    // There is no Start before the next Ask: Ask has to start the new worker itself, within its
    // own deadline, and that worker reads "good".
    setenv("PELORN_WORKER_FAULT", "good", 1);
    answer = worker.Ask("AAAA", Clock::now() + std::chrono::seconds(30));
    EXPECT_EQ(answer.status, Status::kAnswered) << fault << ": " << answer.error;
    EXPECT_NE(worker.pid(), first);
  }
}

TEST(PpocrWorkerTest, AWorkerThatGrewIsStartedAnewAfterItsAnswer) {
  setenv("PELORN_WORKER_FAULT", "grows", 1);
  PpocrWorker worker = Misbehaving();
  std::string error;
  ASSERT_TRUE(worker.Start(Clock::now() + std::chrono::seconds(30), error)) << error;
  const pid_t first = worker.pid();
  // The answer must still be delivered although the worker is given up. The pid is already -1 when
  // Ask returns, so the worker is ended inside Ask and not at the next request.
  WorkerAnswer answer = worker.Ask("AAAA", Clock::now() + std::chrono::seconds(30));
  EXPECT_EQ(answer.status, Status::kAnswered) << answer.error;
  EXPECT_EQ(worker.pid(), -1);
  EXPECT_NE(kill(first, 0), 0) << "the grown worker is gone, reaped";
  setenv("PELORN_WORKER_FAULT", "good", 1);
  answer = worker.Ask("AAAA", Clock::now() + std::chrono::seconds(30));
  EXPECT_EQ(answer.status, Status::kAnswered) << answer.error;
  EXPECT_NE(worker.pid(), -1);
}

TEST(PpocrWorkerTest, AWorkerThatNeverGetsReadyIsEndedAtTheDeadline) {
  setenv("PELORN_WORKER_FAULT", "never-ready", 1);
  PpocrWorker worker = Misbehaving();
  std::string error;
  EXPECT_FALSE(worker.Start(Clock::now() + std::chrono::seconds(2), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(worker.pid(), -1);
  // The fault is still set, so the worker that Ask starts never gets ready either, and running out
  // of time there is kTimedOut, not kFailed.
  WorkerAnswer answer = worker.Ask("AAAA", Clock::now() + std::chrono::seconds(2));
  EXPECT_EQ(answer.status, Status::kTimedOut);

  PpocrWorker missing(Node(), "/nonexistent/worker.mjs");
  EXPECT_FALSE(missing.Start(Clock::now() + std::chrono::seconds(30), error));
  EXPECT_EQ(missing.pid(), -1);
}
