// The single page's result file: its name beside the picture or in the chosen folder, and its
// text with Windows line ends that never double.
#include "client/pages/single_recognition.h"

#include <gtest/gtest.h>

namespace {

TEST(SingleResult, PathTakesThePictureNameWithoutItsLastExtension) {
  struct Case {
    const wchar_t* picture;
    const wchar_t* folder;
    const wchar_t* result;
  };
  const Case cases[] = {{L"/home/u/a.png", L"/home/u/", L"/home/u/a.txt"},
                        {L"/home/u/my.scan.JPG", L"/out/", L"/out/my.scan.txt"},
                        {L"/home/u/README", L"/home/u/", L"/home/u/README.txt"},
                        {L"/home/u/.hidden.png", L"/home/u/", L"/home/u/.hidden.txt"},
                        {L"/home/u/照片 1.jpeg", L"/桌面/", L"/桌面/照片 1.txt"}};
  for (const Case& c : cases) EXPECT_EQ(SingleResultPath(c.picture, c.folder), c.result) << c.picture;
}

TEST(SingleResult, FileTextEndsEveryLineWithOneCrLf) {
  EXPECT_EQ(ResultFileText("one line"), "one line\r\n");
  EXPECT_EQ(ResultFileText("first\r\nsecond"), "first\r\nsecond\r\n");
  EXPECT_EQ(ResultFileText("first\nsecond\n"), "first\r\nsecond\r\n\r\n");
  EXPECT_EQ(ResultFileText("\n"), "\r\n\r\n");
}

}  // namespace
