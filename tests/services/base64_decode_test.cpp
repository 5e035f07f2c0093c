/*
 * Checks the decoder with tables of texts: those it must turn into exact bytes, zero bytes
 * included, and those it must refuse.
 */
#include "services/recognition/base64_decode.h"

#include <gtest/gtest.h>

TEST(Base64DecodeTest, AcceptsLineBreaksAndPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"TQ==", "M"},
      {"TWE=", "Ma"},
      {"TWFu", "Man"},
      {"TWFu\r\nTWE=", "ManMa"},
      {"TW\r\nFu\r\n", "Man"},
      {std::string("AAE=", 4), std::string("\0\1", 2)},
  };
  for (const auto& [text, bytes] : cases) {
    std::optional<std::string> decoded = Base64Decode(text);
    ASSERT_TRUE(decoded.has_value()) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
}

// "TWF" lacks a fourth character, "TW=u" goes on after padding, and "T===" has only 6 bits, too
// few for a byte. Space and tab are refused, unlike CR LF.
TEST(Base64DecodeTest, RefusesWhatIsNotBase64) {
  for (const char* text : {"TWF", "TW=u", "TWFu TWFu", "T===", "TWF!", "====", "TWFu\tTWE="}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}
