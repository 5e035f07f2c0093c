// The pool's order between waiting requests: small pictures are never starved by large ones.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/recognition/engine_pool.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::unique_ptr<int>> Engines(int count) {
  std::vector<std::unique_ptr<int>> engines;
  for (int i = 0; i < count; ++i) engines.push_back(std::make_unique<int>(i));
  return engines;
}

// The large request queues first and the small one second, so plain arrival order would give
// "large", "small"; the expected order is the reverse.
TEST(EnginePool, AWaitingSmallPictureGoesBeforeAWaitingLargeOneEvenWithOneEngine) {
  EnginePool<int> pool(Engines(1));
  auto busy = pool.Acquire(true, Clock::now() + 1s);
  std::mutex lock;
  std::vector<std::string> order;
  // Each holds the engine until it has noted its turn.
  auto take = [&](bool large) {
    auto lease = pool.Acquire(large, Clock::now() + 5s);
    std::lock_guard guard(lock);
    // The turn is noted while the lease is still held: guard is declared after lease and so
    // released before it. With one engine, the notes thus follow the order of the leases.
    order.push_back(lease ? (large ? "large" : "small") : "none");
  };
  std::thread large(take, true);
  // Gives the large request time to start waiting before the small one arrives; the second pause
  // does the same for the small one before the engine is freed.
  std::this_thread::sleep_for(100ms);
  std::thread small(take, false);
  std::this_thread::sleep_for(100ms);
  busy.reset();
  large.join();
  small.join();
  EXPECT_EQ(order, (std::vector<std::string>{"small", "large"}));
}

TEST(EnginePool, ASmallRequestThatGivesUpLetsTheLargeOnesIn) {
  EnginePool<int> pool(Engines(1));
  auto busy = pool.Acquire(false, Clock::now() + 1s);
  auto large = std::async(std::launch::async, [&] { return pool.Acquire(true, Clock::now() + 5s) != nullptr; });
  // The engine is held throughout, so this small request runs out of its 100 ms and gets null.
  // Once the engine is free, the large request must get it within its own 5 s, no longer held back
  // by the small one.
  EXPECT_EQ(pool.Acquire(false, Clock::now() + 100ms), nullptr);
  busy.reset();
  EXPECT_TRUE(large.get());
}

}  // namespace
