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
  std::vector<TextLine> lines = TwoColumns(2, 7);
  lines.push_back(Line("title", 20, 20, 600, 60));
  lines.push_back(Line("footer", 20, 300, 600, 330));
  // A shorter right column, and a left line that ends early: the gutter still runs through.
  lines.push_back(Line("R2", 360, 187, 600, 217));
  lines.push_back(Line("L2", 20, 180, 120, 210));
  lines.push_back(Line("L3", 20, 220, 300, 250));
  EXPECT_EQ(Words(InReadingOrder(lines)), (std::vector<std::string>{"title", "L0", "L1", "L2", "L3",
                                                                     "R0", "R1", "R2", "footer"}));
}

TEST(ReadingOrderTest, ColumnsInsideAColumnAreSplitToo) {
  // The inner columns' lines do not stand at the same heights: not cells of a table.
  std::vector<TextLine> lines = {
      Line("a1", 0, 0, 100, 30),   Line("b1", 140, 7, 240, 37), Line("R1", 400, 0, 700, 30),
      Line("a2", 0, 40, 100, 70),  Line("b2", 140, 47, 240, 77), Line("R2", 400, 40, 700, 70),
      Line("wide", 0, 80, 240, 110),                             Line("R3", 400, 80, 700, 110)};
  EXPECT_EQ(Words(InReadingOrder(lines)),
            (std::vector<std::string>{"a1", "a2", "b1", "b2", "wide", "R1", "R2", "R3"}));
}

TEST(ReadingOrderTest, PiecesOfOneLineJoinIntoOneBlock) {
  std::vector<TextLine> lines = {Line("world", 130, 12, 230, 40, 0.8),
                                 Line("Hello", 20, 10, 120, 38, 1.0),
                                 Line("世界", 140, 60, 200, 90), Line("你好", 60, 62, 130, 92),
                                 Line("far", 400, 10, 460, 40)};
  std::vector<TextLine> ordered = InReadingOrder(lines);
  // A piece far beside a line, with nothing under it, is read with its row.
  ASSERT_EQ(Words(ordered), (std::vector<std::string>{"Hello world", "far", "你好世界"}));
  using Box = std::array<std::array<int, 2>, 4>;
  EXPECT_EQ(ordered[0].box, (Box{{{20, 10}, {230, 10}, {230, 40}, {20, 40}}}));
  EXPECT_DOUBLE_EQ(ordered[0].confidence, 0.9);
  EXPECT_EQ(ordered[1].box, lines[4].box);  // a piece alone keeps its own corners
}

// Lines of a monospaced screen, 20 pixels a row: one piece per stretch of text at column x,
// 10 pixels a character.
std::vector<TextLine> Screen(const std::vector<std::vector<std::pair<int, std::string>>>& rows) {
  std::vector<TextLine> lines;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (const auto& [column, words] : rows[row]) {
      const int top = 20 * static_cast<int>(row);
      lines.push_back(Line(words, 10 * column, top, 10 * (column + static_cast<int>(words.size())),
                           top + 16));
    }
  }
  return lines;
}

TEST(ReadingOrderTest, TablesTagsAndHangingIndentsReadRowByRow) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<int, std::string>>> rows;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"a table of cells",
       {{{0, "Name"}, {16, "Description"}},
        {{0, "ls"}, {16, "list directory contents"}},
        {{0, "chmod"}, {16, "change file mode bits"}},
        {{0, "grep, egrep"}, {16, "print lines that match patterns"}}},
       {"Name", "Description", "ls", "list directory contents", "chmod", "change file mode bits",
        "grep, egrep", "print lines that match patterns"}},
      {"section headings hanging before indented text",
       {{{0, "NAME"}},
        {{7, "ls - list directory contents"}},
        {},
        {{0, "SYNOPSIS"}},
        {{7, "ls [OPTION]... [FILE]..."}},
        {},
        {{0, "DESCRIPTION"}},
        {{7, "List information about the FILEs"}},
        {{7, "(the current directory by default)."}}},
       {"NAME", "ls - list directory contents", "SYNOPSIS", "ls [OPTION]... [FILE]...",
        "DESCRIPTION", "List information about the FILEs", "(the current directory by default)."}},
      {"tags with their descriptions",
       {{{7, "-c"}, {14, "with -lt: sort by, and show,"}},
        {{14, "ctime (time of last change)"}},
        {{7, "-C"}, {14, "list entries by columns"}},
        {{7, "-d"}, {14, "list directories themselves,"}},
        {{14, "not their contents"}}},
       {"-c", "with -lt: sort by, and show,", "ctime (time of last change)", "-C",
        "list entries by columns", "-d", "list directories themselves,", "not their contents"}},
      {"justified lines whose wide spaces line up",
       {{{0, "Sort entries"}, {16, "alphabetically if none of them"}},
        {{0, "is specified"}, {16, "and the rest follow in turn"}},
        {{0, "with one line"}, {16, "of text"}}},
       {"Sort entries", "alphabetically if none of them", "is specified",
        "and the rest follow in turn", "with one line", "of text"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Words(InReadingOrder(Screen(c.rows))), c.read) << c.what;
  }
}

TEST(ReadingOrderTest, ABarOverColumnsIsOneLineAndTheColumnsFollow) {
  std::vector<TextLine> lines = {Line("Home", 30, 70, 80, 92), Line("Manuals", 118, 70, 180, 92),
                                 Line("Download", 220, 70, 295, 92),
                                 Line("About", 335, 70, 380, 92)};
  // A sidebar of links beside a page of prose with its own line spacing.
  for (int i = 0; i < 5; ++i) {
    lines.push_back(Line("link" + std::to_string(i), 30, 130 + 38 * i, 90, 152 + 38 * i));
    lines.push_back(Line("text" + std::to_string(i), 300, 137 + 26 * i, 1000, 154 + 26 * i));
  }
  EXPECT_EQ(Words(InReadingOrder(lines)),
            (std::vector<std::string>{"Home Manuals Download About", "link0", "link1", "link2",
                                      "link3", "link4", "text0", "text1", "text2", "text3",
                                      "text4"}));
}

TEST(ReadingOrderTest, EmptyAndSingleLines) {
  EXPECT_TRUE(InReadingOrder({}).empty());
  EXPECT_EQ(Words(InReadingOrder({Line("only", 5, 5, 50, 20)})),
            std::vector<std::string>{"only"});
}
