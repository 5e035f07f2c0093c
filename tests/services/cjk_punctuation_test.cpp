#include "services/cjk_punctuation.h"

#include <gtest/gtest.h>

TEST(CjkPunctuationTest, AsciiMarksBesideChineseBecomeFullWidth) {
  const std::pair<std::string, std::string> cases[] = {
      {"参数(可选);默认值:无", "参数（可选）；默认值：无"},
      {"你好,世界!对吗?", "你好，世界！对吗？"},
      {"命令(command)", "命令（command）"},
      {"(注意)请勿删除", "（注意）请勿删除"},
      {"见 ls(1) 手册", "见 ls(1) 手册"},
      {"时间: 12:30", "时间： 12:30"},
      {"1,000 元", "1,000 元"},
      {"Hello, world (again); fine: yes!", "Hello, world (again); fine: yes!"},
      {"说明)", "说明）"},
      {"选项〈必须）；类型", "选项（必须）；类型"},
      {"〈书名〉", "〈书名〉"},
      {"参数（可选）；已是全角", "参数（可选）；已是全角"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FullWidthPunctuationInCjk(in), out) << in;
}
