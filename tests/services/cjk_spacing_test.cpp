/*
 * Checks by a table of lines which spaces are dropped and which must stay.
 */
#include "services/recognition/cjk_spacing.h"

#include <gtest/gtest.h>

// Both neighbours decide: in "价 格 ： 100 元" the spaces up to the colon go, while those around 100
// stay because a digit is on one side.
TEST(CjkSpacingTest, DropsOnlySpacesBetweenTwoCharactersSetWithoutSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"你 好 世 界", "你好世界"},
      {"你  好", "你好"},
      {"中 文 OCR 测 试", "中文 OCR 测试"},
      {"Hello World", "Hello World"},
      {"价 格 ： 100 元", "价格： 100 元"},
      {"第 1 章", "第 1 章"},
      {"日本 語 の テ キ ス ト", "日本語のテキスト"},
      // Korean keeps the spaces between its words.
      {"한국어 문장은 띄어 씁니다", "한국어 문장은 띄어 씁니다"},
      {"한국어 テ キ ス ト", "한국어 テキスト"},
      {" 你 好 ", " 你好 "},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(DropSpacesBetweenCjk(in), out) << in;
}
