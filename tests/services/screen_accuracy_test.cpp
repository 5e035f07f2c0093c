// Character accuracy on screens drawn by real programs (terminals showing manual pages and
// listings, dialogs, lists, web pages, pages typeset in two columns), in reading order and in any
// order, per group, for both engines through a real server. The loss between the two figures is
// reading order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "tests/services/accuracy/char_accuracy.h"
#include "tests/services/accuracy/server_reading.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;

struct Screen {
  std::string group;
  fs::path picture;
  std::vector<std::string> lines;  // shown, in reading order
};

std::vector<Screen> DrawnScreens(const fs::path& folder) {
  const std::string command =
      "bash " PELORN_SOURCE_DIR "/tests/services/accuracy/screen_corpus.sh " + folder.string();
  RunCommand(command);
  std::vector<Screen> screens;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().stem().string();
    // The group is the part of the file name before the first "--": a stem "dialog--save" gives
    // "dialog". Without "--", find returns npos and the whole stem becomes the group.
    Screen screen{name.substr(0, name.find("--")), entry.path(), {}};
    std::ifstream text(fs::path(entry.path()).replace_extension(".txt"));
    for (std::string line; std::getline(text, line);) screen.lines.push_back(line);
    screens.push_back(std::move(screen));
  }
  // Directory order is unspecified, so sorting by path keeps the printed reports in the same order
  // from run to run.
  std::sort(screens.begin(), screens.end(),
            [](const Screen& a, const Screen& b) { return a.picture < b.picture; });
  return screens;
}

struct Scores {
  CharErrors inOrder, anyOrder;
};
using GroupScores = std::map<std::string, Scores>;

// Pairs by position: read[i] must be the reader's answer to screens[i], so both vectors need the
// same order and read must be at least as long as screens.
GroupScores Score(const std::string& reader, const std::vector<Screen>& screens,
                  const std::vector<ReadLines>& read) {
  GroupScores scores;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const CharErrors inOrder = CompareText(screens[i].lines, read[i]);
    const CharErrors anyOrder = CompareCharacters(screens[i].lines, read[i]);
    // Each screen is added twice, to its own group and to "all". Errors are summed before an
    // accuracy is taken, so a long screen weighs more than a short one.
    for (const std::string& group : {screens[i].group, std::string("all")}) {
      scores[group].inOrder += inOrder;
      scores[group].anyOrder += anyOrder;
    }
    // Uses the same bound as the final check, so the log shows which screens pulled a group down.
    // A screen at 0.975 is printed as 97.5 %.
    if (inOrder.Accuracy() < 0.98) {
      std::string text;
      for (const std::string& line : read[i]) text += "\n    " + line;
      std::printf("%s, %s: %.1f %% in order, %.1f %% any order, read:%s\n", reader.c_str(),
                  screens[i].picture.filename().c_str(), 100 * inOrder.Accuracy(),
                  100 * anyOrder.Accuracy(), text.c_str());
    }
  }
  return scores;
}

}  // namespace

TEST(ScreenAccuracyTest, PpocrReadsScreensInOrderAtLeastAsWellAsItsLibrary) {
  TempFolder folder;
  const std::vector<Screen> screens = DrawnScreens(folder.path());
  // Stops here if drawing failed: with no screens the score maps would be empty and the loops
  // below would pass without checking anything.
  ASSERT_EQ(screens.size(), 23u) << "the screen corpus was not drawn whole";
  std::vector<std::string> pictures;
  for (const Screen& screen : screens) pictures.push_back(ReadFileBytes(screen.picture));
  const GroupScores ppocr = Score("PP-OCR", screens, ReadByServer("ppocr", pictures));
  const GroupScores tesseract = Score("Tesseract", screens, ReadByServer("tesseract", pictures));
  std::printf("%-10s %16s %16s %7s\n", "group", "PP-OCR", "Tesseract", "chars");
  std::printf("%-10s %16s %16s\n", "", "order / any", "order / any");
  for (const auto& [group, scores] : ppocr) {
    std::printf("%-10s", group.c_str());
    // Both maps were scored from the same screens and so have the same keys; at() relies on that.
    for (const GroupScores* reader : {&ppocr, &tesseract}) {
      const Scores& s = reader->at(group);
      std::printf("  %6.1f / %5.1f", 100 * s.inOrder.Accuracy(), 100 * s.anyOrder.Accuracy());
    }
    std::printf(" %7zu\n", scores.inOrder.length);
  }
  // The bound applies to PP-OCR's reading order, per group and for "all". Tesseract's figures are
  // printed for comparison and cannot fail the test.
  for (const auto& [group, scores] : ppocr) EXPECT_GE(scores.inOrder.Accuracy(), 0.98) << group;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment, so it is not deleted here. It must be
  // registered before RUN_ALL_TESTS, which sets it up ahead of the first test.
  testing::AddGlobalTestEnvironment(new XvfbEnvironment);
  return RUN_ALL_TESTS();
}
