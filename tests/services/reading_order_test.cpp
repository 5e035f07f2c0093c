#include "services/reading_order.h"

#include <gtest/gtest.h>

namespace {

TextLine Line(const std::string& words, int left, int top, int right, int bottom,
              double confidence = 0.9) {
  TextLine line;
  line.words = words;
  line.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  line.confidence = confidence;
  return line;
}

std::vector<std::string> Words(const std::vector<TextLine>& lines) {
  std::vector<std::string> words;
  for (const TextLine& line : lines) words.push_back(line.words);
  return words;
}

// Two columns of 30-pixel lines, 40 pixels apart, the gutter 60 pixels wide; the right
// column's lines sit a little lower, as with another line spacing.
std::vector<TextLine> TwoColumns(int rows, int rightShift) {
  std::vector<TextLine> lines;
  for (int i = 0; i < rows; ++i) {
    lines.push_back(Line("R" + std::to_string(i), 360, 100 + 40 * i + rightShift, 600,
                         130 + 40 * i + rightShift));
    lines.push_back(Line("L" + std::to_string(i), 20, 100 + 40 * i, 300, 130 + 40 * i));
  }
  return lines;
}

}  // namespace

TEST(ReadingOrderTest, ColumnsAreReadLeftFirstEachTopToBottom) {
  for (int shift : {0, 7, 18}) {
    EXPECT_EQ(Words(InReadingOrder(TwoColumns(3, shift))),
              (std::vector<std::string>{"L0", "L1", "L2", "R0", "R1", "R2"}))
        << "right column " << shift << " pixels lower";
  }
}

TEST(ReadingOrderTest, LinesAcrossTheColumnsEndAndStartRuns) {
  std::vector<TextLine> lines = TwoColumns(2, 0);
  lines.push_back(Line("title", 20, 20, 600, 60));
  lines.push_back(Line("footer", 20, 300, 600, 330));
  // A shorter right column, and a left line that ends early: the gutter still runs through.
  lines.push_back(Line("L2", 20, 180, 120, 210));
  lines.push_back(Line("L3", 20, 220, 300, 250));
  EXPECT_EQ(Words(InReadingOrder(lines)),
            (std::vector<std::string>{"title", "L0", "L1", "L2", "L3", "R0", "R1", "footer"}));
}

TEST(ReadingOrderTest, ColumnsInsideAColumnAreSplitToo) {
  std::vector<TextLine> lines = {
      Line("a1", 0, 0, 100, 30),   Line("b1", 140, 0, 240, 30), Line("R1", 400, 0, 600, 30),
      Line("a2", 0, 40, 100, 70),  Line("b2", 140, 40, 240, 70), Line("R2", 400, 40, 600, 70),
      Line("wide", 0, 80, 240, 110),                             Line("R3", 400, 80, 600, 110)};
  EXPECT_EQ(Words(InReadingOrder(lines)),
            (std::vector<std::string>{"a1", "a2", "b1", "b2", "wide", "R1", "R2", "R3"}));
}

TEST(ReadingOrderTest, PiecesOfOneLineJoinIntoOneBlock) {
  std::vector<TextLine> lines = {Line("world", 130, 12, 230, 40, 0.8),
                                 Line("Hello", 20, 10, 120, 38, 1.0),
                                 Line("世界", 140, 60, 200, 90), Line("你好", 60, 62, 130, 92),
                                 Line("far", 400, 10, 460, 40)};
  std::vector<TextLine> ordered = InReadingOrder(lines);
  ASSERT_EQ(Words(ordered), (std::vector<std::string>{"Hello world", "你好世界", "far"}));
  using Box = std::array<std::array<int, 2>, 4>;
  EXPECT_EQ(ordered[0].box, (Box{{{20, 10}, {230, 10}, {230, 40}, {20, 40}}}));
  EXPECT_DOUBLE_EQ(ordered[0].confidence, 0.9);
  EXPECT_EQ(ordered[2].box, lines[4].box);  // a piece alone keeps its own corners
}

TEST(ReadingOrderTest, EmptyAndSingleLines) {
  EXPECT_TRUE(InReadingOrder({}).empty());
  EXPECT_EQ(Words(InReadingOrder({Line("only", 5, 5, 50, 20)})),
            std::vector<std::string>{"only"});
}
