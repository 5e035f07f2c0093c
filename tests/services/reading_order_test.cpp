#include "services/recognition/reading_order.h"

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

std::vector<std::string> Column(char side, int rows) {
  std::vector<std::string> words;
  for (int i = 0; i < rows; ++i) words.push_back(side + std::to_string(i));
  return words;
}

TEST(ReadingOrderTest, ColumnsAreReadLeftFirstEachTopToBottom) {
  // Lines at the same heights on both sides are columns when there are many of them.
  for (auto [rows, shift] : {std::pair{3, 7}, {3, 18}, {6, 0}, {6, 7}}) {
    std::vector<std::string> read = Column('L', rows), right = Column('R', rows);
    read.insert(read.end(), right.begin(), right.end());
    EXPECT_EQ(Words(InReadingOrder(TwoColumns(rows, shift))), read)
        << rows << " rows, the right column " << shift << " pixels lower";
  }
}

TEST(ReadingOrderTest, ALineRunAcrossTheGutterIsSplitThereAHeadingIsNot) {
  std::vector<TextLine> lines = TwoColumns(6, 0);
  // The detector took the first lines of both columns for one, its text spaced at the gutter.
  lines.erase(lines.begin(), lines.begin() + 2);
  lines.push_back(Line("L0 R0", 20, 100, 600, 130));
  lines.push_back(Line("A heading over both", 20, 20, 600, 60));
  std::vector<std::string> read = Column('L', 6), right = Column('R', 6);
  read.insert(read.end(), right.begin(), right.end());
  read.insert(read.begin(), "A heading over both");
  EXPECT_EQ(Words(InReadingOrder(lines)), read);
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
  // No two columns' lines stand at the same heights: not cells of a table.
  std::vector<TextLine> lines;
  for (int i = 0; i < 5; ++i) {
    const int top = 40 * i;
    const std::string row = std::to_string(i);
    lines.push_back(Line("a" + row, 0, top, 100, top + 30));
    lines.push_back(Line("b" + row, 160, top + 7, 260, top + 37));
    lines.push_back(Line("R" + row, 400, top + 15, 700, top + 45));
  }
  lines.push_back(Line("wide", 0, 200, 260, 230));
  lines.push_back(Line("R5", 400, 215, 700, 245));
  EXPECT_EQ(Words(InReadingOrder(lines)),
            (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "b0", "b1", "b2", "b3", "b4",
                                      "wide", "R0", "R1", "R2", "R3", "R4", "R5"}));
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

using ScreenRows = std::vector<std::vector<std::pair<int, std::string>>>;

// Lines of a monospaced screen, 20 pixels a row, 16 high: one piece per stretch of text at
// column x, charWidth pixels a character (7 as in a terminal's font, 10 for a wider one).
std::vector<TextLine> Screen(const ScreenRows& rows, int charWidth = 10) {
  std::vector<TextLine> lines;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (const auto& [column, words] : rows[row]) {
      const int top = 20 * static_cast<int>(row);
      lines.push_back(Line(words, charWidth * column, top,
                           charWidth * (column + static_cast<int>(words.size())), top + 16));
    }
  }
  return lines;
}

std::vector<std::string> Joined(const ScreenRows& rows) {
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    std::string line;
    for (const auto& [column, words] : row) line += (line.empty() ? "" : " ") + words;
    lines.push_back(line);
  }
  return lines;
}

TEST(ReadingOrderTest, TerminalRowsSplitAtAlignedSpacesStayWholeLines) {
  // ls -la: the detector splits the rows whose size leaves a few spaces, at the same place.
  ScreenRows listing = {{{0, "$ ls -la"}}, {{0, "total 968"}}};
  for (const char* name : {".", "..", ".config", "build", "docs", "src"}) {
    listing.push_back(
        {{0, "drwxr-xr-x 2 root root"}, {25, std::string("4096 Dec 18 02:58 ") + name}});
  }
  listing.push_back({{0, "-rw-r--r-- 1 root root 262288 Dec 18 02:58 .gitignore"}});
  EXPECT_EQ(Words(InReadingOrder(Screen(listing, 7))), Joined(listing));
}

TEST(ReadingOrderTest, ASidebarRightOfAPageIsReadAfterIt) {
  // A manual page with headings hanging left of its text, and a box of links to its sections
  // beside its first lines at the same line spacing.
  const std::vector<std::string> sections = {"NAME", "SYNOPSIS", "DESCRIPTION", "AUTHOR",
                                             "REPORTING BUGS", "COPYRIGHT", "SEE ALSO"};
  ScreenRows page = {{{0, "NAME"}},
                     {{7, "ls - list directory contents"}},
                     {},
                     {{0, "SYNOPSIS"}},
                     {{7, "ls [OPTION]... [FILE]..."}},
                     {},
                     {{0, "DESCRIPTION"}},
                     {{7, "List information about the FILEs (the current"}},
                     {{7, "directory by default). Sort entries alphabetically"}}};
  for (const char* option : {"-a, --all", "-A, --almost-all", "--author", "-b, --escape"}) {
    page.push_back({});
    page.push_back({{7, option}});
    page.push_back({{14, "what the option does"}});
  }
  std::vector<std::string> read = Joined(page);
  for (std::size_t i = 0; i < sections.size(); ++i) page[i].push_back({66, sections[i]});
  read.insert(read.end(), sections.begin(), sections.end());
  EXPECT_EQ(Words(InReadingOrder(Screen(page, 7))), read);
}

TEST(ReadingOrderTest, TablesTagsAndHangingIndentsReadRowByRow) {
  struct Case {
    const char* what;
    ScreenRows rows;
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
