#include "services/recognition/ppocr/ctc_decoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Classes: gap, a, b, -, _, 丶, 十, space.
const CharacterClasses kClasses("a\nb\n-\n_\n丶\n十");
constexpr std::size_t kSpace = 7;

// One step whose likeliest class is best (chance 0.9), with the space at spaceChance.
void Step(std::vector<float>& chances, std::size_t best, float spaceChance = 0) {
  std::vector<float> row(kClasses.size(), 0.0f);
  row[best] = 0.9f;
  if (best != kSpace) row[kSpace] = spaceChance;
  chances.insert(chances.end(), row.begin(), row.end());
}

struct Case {
  const char* name;
  std::vector<std::pair<std::size_t, float>> steps;  // best class, space chance
  const char* text;
};

TEST(CtcDecodingTest, DecodesWithTheSpaceRules) {
  const Case cases[] = {
      {"repeats join, a gap parts them", {{1, 0}, {1, 0}, {0, 0}, {1, 0}, {2, 0}}, "aab"},
      {"a likely space between letters", {{1, 0}, {0, 0.03f}, {2, 0}}, "a b"},
      {"an unlikely one is no space", {{1, 0}, {0, 0.02f}, {2, 0}}, "ab"},
      {"beside a mark it must be likelier", {{1, 0}, {0, 0.05f}, {3, 0}, {0, 0.05f}, {3, 0}}, "a--"},
      {"and then it is one", {{1, 0}, {0, 0.08f}, {3, 0}}, "a -"},
      {"no guessed space beside an underscore", {{1, 0}, {0, 0.5f}, {4, 0}, {0, 0.5f}, {2, 0}}, "a_b"},
      {"a space read is kept once", {{1, 0}, {kSpace, 0}, {0, 0.5f}, {2, 0}}, "a b"},
      {"the radical is the ideographic comma", {{6, 0}, {0, 0}, {5, 0}}, "十、"},
      {"nothing but gaps", {{0, 0.9f}, {0, 0}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<float> chances;
    for (auto [best, space] : c.steps) Step(chances, best, space);
    EXPECT_EQ(kClasses.Decode(chances).text, c.text) << c.name;
  }
}

TEST(CtcDecodingTest, ConfidenceIsTheMeanOfItsCharacters) {
  std::vector<float> chances;
  Step(chances, 1);
  Step(chances, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(kClasses.Decode(chances).confidence), 0.9f);
  EXPECT_EQ(kClasses.Decode({}).confidence, 0);
}

// The classes are the gap, each line of the file in turn, then the space; a file ending in a
// line break has no empty character at its end.
TEST(CtcDecodingTest, DictionaryLinesAreTheClassesAfterTheGap) {
  EXPECT_EQ(CharacterClasses("a\nb\n").size(), 4u);
  EXPECT_EQ(CharacterClasses("a\r\nb").size(), 4u);
  for (const char* dictionary : {"a\n\nb", "ab\nc"}) {
    EXPECT_THROW(CharacterClasses{dictionary}, std::runtime_error) << dictionary;
  }
}

}  // namespace
