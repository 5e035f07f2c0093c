#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "kit/win/single_instance.h"

TEST(SingleInstance, SecondAcquireFailsAndItsMessageReachesTheFirst) {
  const std::string name = "kit-test-instance-" + std::to_string(getpid());
  std::atomic<std::uint32_t> received{0};
  auto first = SingleInstance::Acquire(name, [&](std::uint32_t m) { received = m; });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SingleInstance::Acquire(name, nullptr), nullptr);
  EXPECT_TRUE(SingleInstance::NotifyRunning(name, 2125));
  for (int i = 0; i < 200 && received == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(received.load(), 2125u);
  first.reset();
  EXPECT_FALSE(SingleInstance::NotifyRunning(name, 2125));
  EXPECT_NE(SingleInstance::Acquire(name, nullptr), nullptr);
}

TEST(SingleInstance, ALockFileThatCannotBeOpenedIsNoOtherInstance) {
  const std::string name = "kit-test-unlockable-" + std::to_string(getpid());
  const std::string lockPath = RuntimePathFor(name, ".lock");
  ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0);
  auto instance = SingleInstance::Acquire(name, nullptr);
  rmdir(lockPath.c_str());
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->LockProblem().find(lockPath), std::string::npos) << instance->LockProblem();
}
