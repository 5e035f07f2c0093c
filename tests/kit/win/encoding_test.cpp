#include <gtest/gtest.h>

#include "kit/win/encoding.h"

TEST(Encoding, RoundTripsChineseThroughTheNarrowSet) {
  const std::wstring text = L"温馨提示 PelornOCR";
  std::string narrow = WideToAnsi(text);
  EXPECT_EQ(AnsiToWide(narrow.data(), narrow.size()), text);
  EXPECT_EQ(AnsiToWide(narrow.c_str()), text);
}

TEST(Encoding, AsciiLocaleFallsBackToUtf8) {
  // The tests run with LC_ALL=C, where the narrow set must still carry Chinese.
  EXPECT_EQ(AnsiCodeset(), "UTF-8");
  EXPECT_EQ(WideToAnsi(L"文字"), "\xE6\x96\x87\xE5\xAD\x97");
}

TEST(Encoding, ByteOrderMarkIsDroppedOnlyByTheLengthForm) {
  const std::string withMark = "\xEF\xBB\xBFok";
  EXPECT_EQ(AnsiToWide(withMark.data(), withMark.size()), L"ok");
  EXPECT_EQ(AnsiToWide(withMark.c_str()), std::wstring(L"\xFEFFok"));
  EXPECT_EQ(AnsiToWide("ok", 2), L"ok");
}

TEST(Encoding, EmptyAndInvalidInputNeverFail) {
  EXPECT_EQ(WideToAnsi(L""), "");
  EXPECT_EQ(AnsiToWide("", 0), L"");
  EXPECT_EQ(AnsiToWide(nullptr), L"");
  const std::string broken = "a\xFF" "b";
  EXPECT_EQ(AnsiToWide(broken.data(), broken.size()), L"a\xFFFD" L"b");
}

TEST(Encoding, Utf8ToAnsiEndsAtTheFirstNul) {
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(Utf8ToAnsi(withNul), "ab");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xBD\xA0\xE5\xA5\xBD"), WideToAnsi(L"你好"));
}
