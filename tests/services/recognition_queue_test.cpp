// The queue's bounds as the machine gives them, and its refusals and order without a server:
// every state is waited for through its figures.
#include "services/recognition/recognition_queue.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/recognition/recognition_engine.h"
#include "tests/support/eventually.h"

namespace {

using namespace std::chrono_literals;
using Refusal = RecognitionQueue::Refusal;

constexpr long long kSmall = 1'000'000;
// One pixel past the bound, so it is large whether or not the bound itself is.
constexpr long long kLarge = kLargePicturePixels + 1;

TEST(AdmissionLimits, FollowTheCoresAndTheMemory) {
  constexpr long long kGiB = 1LL << 30;
  struct Case {
    std::size_t cores;
    long long memory;
    AdmissionLimits limits;
  };
  // A quarter of 1 GiB is raised to hold one largest picture, a quarter of 24 GiB (6 GiB) is cut
  // to 1 GiB. Waiting places fit two a core but at least 16: 15 cores give 30, two cores 16.
  const Case cases[] = {
      {1, kGiB, {.inWork = 1, .waiting = 16, .pixels = kMaxPicturePixels}},  // one largest
      {2, 3 * kGiB, {.inWork = 2, .waiting = 16, .pixels = 3 * kGiB / 4 / kWorkBytesPerPixel}},
      // A quarter of the memory, at most 1 GiB.
      {15, 24 * kGiB, {.inWork = 15, .waiting = 30, .pixels = kGiB / kWorkBytesPerPixel}},
      {0, 0, {.inWork = 1, .waiting = 16, .pixels = kMaxPicturePixels}},  // nothing known
  };
  for (const Case& c : cases) {
    const AdmissionLimits limits = MachineAdmissionLimits(c.cores, c.memory);
    EXPECT_EQ(limits.inWork, c.limits.inWork) << c.cores << " cores";
    EXPECT_EQ(limits.waiting, c.limits.waiting) << c.cores << " cores";
    EXPECT_EQ(limits.pixels, c.limits.pixels) << c.memory << " bytes";
  }
}

TEST(RecognitionQueue, RefusesByCountByPixelsAndPicturesLargerThanTheWholeBudget) {
  RecognitionQueue queue({.inWork = 1, .waiting = 1, .pixels = 3 * kSmall});
  // Waiting could never make room for this picture, hence a refusal of its own. The later ones are
  // kFull because they might fit once others leave: 1,000,000 + 2,000,001 is one pixel over the
  // budget.
  EXPECT_EQ(queue.Enter(3 * kSmall + 1).refusal, Refusal::kTooManyPixels);
  RecognitionQueue::Entry first = queue.Enter(kSmall);
  ASSERT_TRUE(first.place);
  EXPECT_EQ(queue.Enter(2 * kSmall + 1).refusal, Refusal::kFull) << "beside one megapixel";
  // Enter blocks while the place is taken, so it needs a thread. The entry ends with the lambda
  // and gives its place back, which is why the figures are read only after the join.
  std::jthread waiter([&] { RecognitionQueue::Entry second = queue.Enter(kSmall); });
  ASSERT_TRUE(Eventually([&] { return queue.Now().waiting == 1; }, 10s));
  EXPECT_EQ(queue.Enter(1).refusal, Refusal::kFull) << "one in work and one waiting";
  EXPECT_GE(queue.RetryAfter(), 1s);
  first.place.reset();
  waiter.join();
  const RecognitionQueue::Load load = queue.Now();
  EXPECT_EQ(load.inWork + load.waiting, 0u);
  EXPECT_EQ(load.pixels, 0);
  EXPECT_TRUE(queue.Enter(3 * kSmall).place) << "the whole budget once it is free";
}

// A small picture that came later goes first; large ones keep the last place free for small.
TEST(RecognitionQueue, AWaitingSmallPictureGoesBeforeAWaitingLargeOne) {
  RecognitionQueue queue({.inWork = 2, .waiting = 4, .pixels = 100 * kSmall});
  RecognitionQueue::Entry large = queue.Enter(kLarge);
  RecognitionQueue::Entry small = queue.Enter(kSmall);
  ASSERT_TRUE(large.place && small.place);
  std::mutex lock;
  std::vector<std::string> order;
  auto enter = [&](long long pixels, const char* name) {
    RecognitionQueue::Entry entry = queue.Enter(pixels);
    // The entry is declared before the guard and so outlives it: the name is written while the
    // place is still held, and the next picture let in cannot record itself first.
    std::lock_guard guard(lock);
    order.push_back(entry.place ? name : "refused");
  };
  std::jthread secondLarge(enter, kLarge, "large");
  // Waiting for the figure fixes the order of arrival; otherwise the small picture might simply
  // have come first.
  ASSERT_TRUE(Eventually([&] { return queue.Now().waiting == 1; }, 10s));
  std::jthread laterSmall(enter, kSmall, "small");
  ASSERT_TRUE(Eventually([&] { return queue.Now().waiting == 2; }, 10s));
  // One large picture is still in work, so the place freed here is the last one and goes to the
  // small picture, although the large one has waited longer.
  small.place.reset();
  laterSmall.join();
  large.place.reset();
  secondLarge.join();
  EXPECT_EQ(order, (std::vector<std::string>{"small", "large"}));
}

}  // namespace
