/*
 * Checks the conversions between wide text and the narrow set, which is UTF-8 in these tests. A
 * byte that is not valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte, so file names
 * survive the way to wide text and back, while WideToUtf8 shows a replacement mark.
 */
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
  // Without a length the mark stays, as the character U+FEFF.
  EXPECT_EQ(AnsiToWide(withMark.c_str()), std::wstring(L"\xFEFFok"));
  EXPECT_EQ(AnsiToWide("ok", 2), L"ok");
}

TEST(Encoding, EmptyAndInvalidInputNeverFail) {
  EXPECT_EQ(WideToAnsi(L""), "");
  EXPECT_EQ(AnsiToWide("", 0), L"");
  EXPECT_EQ(AnsiToWide(nullptr), L"");
  const std::string broken = "a\xFF" "b";
  EXPECT_EQ(AnsiToWide(broken.data(), broken.size()), L"a\xDCFF" L"b");
}

TEST(Encoding, Utf8ToAnsiEndsAtTheFirstNul) {
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(Utf8ToAnsi(withNul), "ab");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xBD\xA0\xE5\xA5\xBD"), WideToAnsi(L"你好"));
}

TEST(Encoding, FileNameBytesThatAreNotUtf8RoundTripAndShowAMark) {
  // The last name is the three-byte form of U+DC80. Decoded as that character it would be written
  // back as the single byte 0x80, so its bytes have to be kept one by one.
  const std::string names[] = {"\xD5\xD5\xC6\xAC.JPG", "caf\xE9/", "\x80\xFF", "ok\xE6\x96",
                               "\xED\xB2\x80"};
  for (const std::string& name : names) {
    const std::wstring wide = AnsiToWide(name.c_str());
    EXPECT_EQ(WideToAnsi(wide), name);
    EXPECT_EQ(AnsiToWide(name.data(), name.size()), wide);
    EXPECT_EQ(WideToUtf8(wide).find('\xFF'), std::string::npos);
  }
  EXPECT_EQ(AnsiToWide("a\xD5" "b"), std::wstring(L"a\xDCD5" L"b"));
  EXPECT_EQ(WideToUtf8(AnsiToWide("a\xD5" "b")), "a\xEF\xBF\xBD" "b");
  // 0xD800 stands for no kept byte, so it becomes a question mark.
  EXPECT_EQ(WideToAnsi(std::wstring(L"x\xD800y")), "x?y");
}
