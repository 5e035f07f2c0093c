// The bounds on connections: a new one makes the longest idle one close, per address and in all,
// and is turned away only when none is idle.
#include "services/front/connection_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ConnectionRegistry, TheLongestIdleMakesWayAndBusyOnesNever) {
  ConnectionRegistry registry(/*total=*/3, /*perAddress=*/2);
  auto a1 = registry.Join("a");
  auto a2 = registry.Join("a");
  ASSERT_TRUE(a1->admitted() && a2->admitted());
  a2->SetIdle(false);
  a2->SetIdle(true);  // a2 idle since later than a1
  auto a3 = registry.Join("a");
  EXPECT_TRUE(a3->admitted());
  EXPECT_TRUE(a1->evicted()) << "the longest idle of the address";
  EXPECT_FALSE(a2->evicted());

  // Another address is not held back by a's connections until the whole bound is reached.
  auto b1 = registry.Join("b");
  EXPECT_TRUE(b1->admitted());
  EXPECT_FALSE(a2->evicted() || a3->evicted());
  b1->SetIdle(false);
  a2->SetIdle(false);
  a3->SetIdle(false);
  // Everyone busy: no room, and nobody is told to close.
  auto b2 = registry.Join("b");
  EXPECT_FALSE(b2->admitted());
  EXPECT_FALSE(b2->evicted());
  EXPECT_FALSE(a2->evicted() || a3->evicted() || b1->evicted());

  // A connection that leaves makes room.
  b1.reset();
  auto b3 = registry.Join("b");
  EXPECT_TRUE(b3->admitted());
  b3->SetIdle(false);
  a3->SetIdle(true);
  auto c1 = registry.Join("c");
  EXPECT_TRUE(c1->admitted());
  EXPECT_TRUE(a3->evicted()) << "the only idle one, of another address";
  EXPECT_FALSE(b3->evicted());
}

}  // namespace
