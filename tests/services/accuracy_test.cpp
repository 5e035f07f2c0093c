// Character accuracy of both engines on the corpus, per group, through a real server each: the
// figures are printed, and PP-OCR must read every group well and no group worse than
// Tesseract.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/services/accuracy/char_accuracy.h"
#include "tests/services/accuracy/corpus.h"
#include "tests/services/accuracy/gtk_dialog_shot.h"
#include "tests/services/accuracy/man_text.h"
#include "tests/services/accuracy/server_reading.h"
#include "tests/support/xvfb.h"

namespace {

using Scores = std::map<std::string, CharErrors>;  // by group

// Adds two dialog shots to the rendered pictures, each with the lines an engine is expected to
// read in it.
std::vector<CorpusPicture> Corpus() {
  std::vector<CorpusPicture> corpus = RenderedCorpus();
  const std::vector<std::string> chinese = ChineseManLines(4, 18);
  const std::vector<std::string> english = EnglishManLines(4, 44);
  const std::vector<std::vector<std::string>> buttons = {{"取消", "确定"}, {"Cancel", "OK"}};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    std::vector<std::string> message = {chinese[2 * i], chinese[2 * i + 1], english[2 * i],
                                        english[2 * i + 1]};
    std::string shot = GtkDialogShot(message, buttons[i]);
    // A failed shot is noted, yet the picture stays in the corpus with empty bytes; an ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_FALSE(shot.empty()) << "GTK dialog " << i;
    std::vector<std::string> lines = message;
    // The expected order is the message first, then the buttons in the order they were passed.
    lines.insert(lines.end(), buttons[i].begin(), buttons[i].end());
    corpus.push_back({"GTK dialog", "GTK dialog " + std::to_string(i), shot, lines});
  }
  return corpus;
}

Scores Score(const std::string& engine, const std::vector<CorpusPicture>& corpus) {
  std::vector<std::string> pictures;
  for (const CorpusPicture& picture : corpus) pictures.push_back(picture.bytes);
  const std::vector<ReadLines> replies = ReadByServer(engine, pictures);
  Scores scores;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const ReadLines& read = replies[i];
    CharErrors errors = CompareText(corpus[i].lines, read);
    // Each picture counts for its group and for "all", so the test holds the whole corpus to the
    // same bounds as a group.
    scores[corpus[i].group] += errors;
    scores["all"] += errors;
    // The bound is the one the test sets for a group, but here it picks out single pictures, so a
    // weak one is printed even when its group passes.
    if (errors.Accuracy() < 0.98) {
      std::string text;
      for (const std::string& line : read) text += "\n    " + line;
      std::printf("%s, %s: %.1f %%, read:%s\n", engine.c_str(), corpus[i].name.c_str(),
                  100 * errors.Accuracy(), text.c_str());
    }
  }
  return scores;
}

}  // namespace

TEST(RecognitionAccuracyTest, PpocrReadsEveryGroupWellAndNoneWorseThanTesseract) {
  const std::vector<CorpusPicture> corpus = Corpus();
  // Both engines get the same corpus, so both maps have the same groups and the at() calls below
  // find their key.
  const Scores ppocr = Score("ppocr", corpus);
  const Scores tesseract = Score("tesseract", corpus);
  std::printf("%-16s %10s %10s %8s\n", "group", "PP-OCR", "Tesseract", "chars");
  for (const auto& [group, errors] : ppocr) {
    std::printf("%-16s %9.1f%% %9.1f%% %8zu\n", group.c_str(), 100 * errors.Accuracy(),
                100 * tesseract.at(group).Accuracy(), errors.length);
  }
  // Checked in a second loop, after the whole table is printed; EXPECT lets the remaining groups
  // be checked after a failure.
  for (const auto& [group, errors] : ppocr) {
    EXPECT_GE(errors.Accuracy(), 0.98) << group;
    EXPECT_GE(errors.Accuracy(), tesseract.at(group).Accuracy()) << group;
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment and sets it up within RUN_ALL_TESTS, before the
  // first test.
  testing::AddGlobalTestEnvironment(new XvfbEnvironment);
  return RUN_ALL_TESTS();
}
