#include "services/recognition/cjk_punctuation.h"

#include <gtest/gtest.h>

TEST(CjkPunctuationTest, MarksTakeTheWidthOfTheTextAroundThem) {
  const std::pair<std::string, std::string> cases[] = {
      // Chinese text: ASCII marks beside it become full-width.
      {"参数(可选);默认值:无", "参数（可选）；默认值：无"},
      {"你好,世界!对吗?", "你好，世界！对吗？"},
      {"命令(command)", "命令（command）"},
      {"(注意)请勿删除", "（注意）请勿删除"},
      {"说明)", "说明）"},
      {"选项〈必须）；类型", "选项（必须）；类型"},
      {"〈书名〉", "〈书名〉"},
      {"参数（可选）；已是全角", "参数（可选）；已是全角"},
      {"我喜欢 Python，因为它简单", "我喜欢 Python，因为它简单"},
      {"价格：100", "价格：100"},
      {"第１章", "第１章"},
      {"日本語(テスト)です", "日本語（テスト）です"},
      // Latin text: full-width marks read in it become ASCII.
      {"（the current directory by default）", "(the current directory by default)"},
      {"1，250", "1,250"},
      {"Bash is Copyright (C） 1989", "Bash is Copyright (C) 1989"},
      {"Shell（ksh 和 csh）中的", "Shell(ksh 和 csh)中的"},
      {"2592 1788 ？", "2592 1788 ?"},
      {"Ｓ", "S"},
      {"ls [选项]..．[文件列表]", "ls [选项]...[文件列表]"},
      {"(see below)〈", "(see below)〈"},
      {"〈default）", "(default)"},
      // Mixed and Latin text keeps what it has.
      {"见 ls(1) 手册", "见 ls(1) 手册"},
      {"时间: 12:30", "时间： 12:30"},
      {"1,000 元", "1,000 元"},
      {"Hello, world (again); fine: yes!", "Hello, world (again); fine: yes!"},
      // Korean is set with ASCII marks.
      {"안녕하세요, 세계(테스트)!", "안녕하세요, 세계(테스트)!"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PunctuationForScript(in), out) << in;
}
