// Korean lines as the server reads them with "ko" chosen (the Hangul script model with English,
// words read as English read again) against Debian's Korean model with English, in-process on
// the same pictures taking turns: milliseconds per picture, the ratio, and each one's accuracy.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "services/recognition/language_choice.h"
#include "services/recognition/tesseract_engine.h"
#include "tests/services/accuracy/char_accuracy.h"
#include "tests/services/accuracy/man_text.h"
#include "tests/services/page_picture.h"

namespace {

constexpr std::size_t kLinesPerPicture = 3;

// Gathers one engine's results over all pictures: a time for each, for the median, and one running
// error total, so the accuracy is taken over the whole text.
struct Reading {
  std::vector<double> seconds;
  CharErrors errors;
};

// Times one recognition and adds it to reading. The comparison with the expected lines comes after
// the timed part, and the deadline an hour away keeps a slow reading from being cut short.
void Read(RecognitionEngine& engine, const std::string& picture, const std::vector<std::string>& lines,
          Reading& reading) {
  std::vector<std::string> read;
  reading.seconds.push_back(benchtiming::Seconds([&] {
    const RecognitionResult result = engine.Recognize(std::make_shared<const std::string>(picture), false,
                                                      std::chrono::steady_clock::now() + std::chrono::hours(1));
    for (const TextLine& line : result.lines) read.push_back(line.words);
    return result.status == PictureStatus::kRecognised;
  }));
  reading.errors += CompareText(lines, read);
}

}  // namespace

int main() {
  const std::vector<std::string> lines = KoreanManLines(60, 30);
  TesseractEngine own(1);
  RecognitionEngine& korean = EngineForLanguage(own, "ko", 1);
  TesseractEngine reference(1, "kor+eng", tesseract::PSM_SINGLE_BLOCK);
  Reading now, before;
  // Takes only full groups of three: 8 lines would give pictures starting at 0 and 3, and the last
  // two lines would be left out.
  for (std::size_t first = 0; first + kLinesPerPicture <= lines.size(); first += kLinesPerPicture) {
    PageText text{.x = 40, .y = 40, .fontFamily = "Noto Sans CJK KR", .fontPixels = 28};
    text.lines.assign(lines.begin() + first, lines.begin() + first + kLinesPerPicture);
    const auto [width, height] = TextSize(text);
    // The text starts at 40, 40, so 80 more pixels in each direction leave the same margin on the
    // far sides.
    const std::string picture = RenderPage({.width = width + 80, .height = height + 80, .texts = {text}});
    // Both engines read the picture back to back, so a change in the machine's load touches both
    // medians alike.
    Read(korean, picture, text.lines, now);
    Read(reference, picture, text.lines, before);
  }
  const double nowMs = 1000 * benchtiming::Median(now.seconds);
  const double beforeMs = 1000 * benchtiming::Median(before.seconds);
  std::printf("%zu Korean pictures of %zu lines, median per picture:\n", now.seconds.size(), kLinesPerPicture);
  std::printf("  Hangul+eng, words read again: %.0f ms, %.1f %% of characters right\n", nowMs,
              100 * now.errors.Accuracy());
  std::printf("  kor+eng (reference):          %.0f ms, %.1f %% of characters right\n", beforeMs,
              100 * before.errors.Accuracy());
  // Above 1 the Hangul model with its second reading is slower than the reference: 300 ms against
  // 200 ms prints 1.50x.
  std::printf("  ratio: %.2fx the reference's time\n", nowMs / beforeMs);
  return 0;
}
