/*
 * Checks how two lines of text are joined, judged by the last character of one and the first of
 * the next. A space is expected only where both sides belong to writing that uses spaces.
 */
#include "kit/win/text_scripts.h"

#include <gtest/gtest.h>

TEST(TextScriptsTest, LinesOfSpacedScriptsJoinWithASpace) {
  struct Case {
    char32_t before, after;
    bool space;
  };
  // One side set without spaces is enough to drop the space, as the mixed pairs of Latin and
  // Chinese show. A hyphen on either side drops it too.
  const Case cases[] = {
      {U'e', U'A', true},   // "Example" and "A trivial example"
      {U'9', U'1', true},   {U'.', U'N', true},  {U',', U'a', true},  {U')', U'x', true},
      {U'e', U'(', true},   {U'é', U'ß', true},  {U'я', U'д', true},  {U'다', U'한', true},
      {U'-', U'k', false},  // a word broken at its hyphen
      {U'中', U'文', false}, {U'a', U'文', false}, {U'中', U'a', false}, {U'。', U'A', false},
      {U'す', U'日', false}, {U'ก', U'ข', false}, {U'，', U'a', false}, {U'e', U'-', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinesJoinWithSpace(c.before, c.after), c.space)
        << static_cast<unsigned>(c.before) << " " << static_cast<unsigned>(c.after);
  }
}

TEST(TextScriptsTest, HangulIsCjkButSetWithSpaces) {
  // Korean shows that the two questions are separate.
  EXPECT_TRUE(IsCjkCharacter(U'한'));
  EXPECT_FALSE(IsSetWithoutSpaces(U'한'));
  for (char32_t c : {U'中', U'の', U'，', U'〈'}) EXPECT_TRUE(IsSetWithoutSpaces(c));
  for (char32_t c : {U'a', U'1', U' ', U'é'}) EXPECT_FALSE(IsSetWithoutSpaces(c));
}
