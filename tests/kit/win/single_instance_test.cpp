#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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
