/*
 * Runs DecideRecognitionBudget over a table of machines and options and compares how many pictures
 * run at once and how many threads each gets.
 */
#include "services/recognition/ppocr/recognition_budget.h"

#include <gtest/gtest.h>

namespace {

constexpr long long kGb = 1LL << 30;

TEST(RecognitionBudgetTest, FollowsCoresAndMemoryUnlessTheOptionsSay) {
  struct Case {
    unsigned cores;
    long long memory;
    // Given alone, threads still bound the pictures: on two cores, two threads a picture leave one
    // picture, where without options there are two of one thread each.
    std::optional<int> pictures, threads;
    int expectedPictures, expectedThreads;
  } cases[] = {
      {1, 16 * kGb, {}, {}, 1, 1},
      {2, 16 * kGb, {}, {}, 2, 1},
      {4, 16 * kGb, {}, {}, 2, 2},
      {15, 64 * kGb, {}, {}, 7, 2},
      {15, 1 * kGb, {}, {}, 1, 2},   // the memory allows one picture
      {15, 2 * kGb, {}, {}, 1, 2},
      {15, 4 * kGb, {}, {}, 3, 2},
      {0, 0, {}, {}, 1, 1},          // nothing known
      {15, 64 * kGb, 2, 4, 2, 4},    // the options as they are
      {2, 16 * kGb, {}, 2, 1, 2},
  };
  for (const Case& c : cases) {
    RecognitionBudget budget = DecideRecognitionBudget(c.cores, c.memory, c.pictures, c.threads);
    EXPECT_EQ(budget.picturesInFlight, c.expectedPictures) << c.cores << " cores";
    EXPECT_EQ(budget.threadsPerPicture, c.expectedThreads) << c.cores << " cores";
  }
}

}  // namespace
