// The single page's result file: its text with Windows line ends that never double.
#include "client/pages/single_recognition.h"

#include <gtest/gtest.h>

namespace {

TEST(SingleResult, FileTextEndsEveryLineWithOneCrLf) {
  EXPECT_EQ(ResultFileText("one line"), "one line\r\n");
  EXPECT_EQ(ResultFileText("first\r\nsecond"), "first\r\nsecond\r\n");
  EXPECT_EQ(ResultFileText("first\nsecond\n"), "first\r\nsecond\r\n\r\n");
  EXPECT_EQ(ResultFileText("\n"), "\r\n\r\n");
}

}  // namespace
