/*
 * Turns the bytes of a picture file into text lines with boxes and confidences, using a Tesseract
 * engine lent by the caller. Cheap checks come first: the declared size is tested before decoding,
 * and only a decoded picture reaches the engine. The result starts as kUndecodable, so an early
 * return that sets no status reports that one. Lines are filled in only after recognition has
 * finished within the deadline.
 */
#include "services/text_recognition.h"

#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "services/cjk_spacing.h"
#include "services/picture_decode.h"
#include "services/picture_size.h"

namespace {

// A null text counts as empty. When only blanks are found both searches give npos, so testing one
// is enough; for " ab \n" begin is 1 and end is 2, which gives substr(1, 2).
std::string Trimmed(const char* text) {
  std::string line(text ? text : "");
  std::size_t end = line.find_last_not_of(" \t\r\n");
  std::size_t begin = line.find_first_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

}  // namespace

RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture,
                                     std::chrono::steady_clock::time_point deadline) {
  RecognitionResult result;
  std::optional<long long> pixels = DeclaredPixels(picture);
  if (!pixels || *pixels <= 0) return result;
  if (*pixels > kMaxPicturePixels) {
    result.status = PictureStatus::kTooManyPixels;
    return result;
  }
  PixPtr pix = DecodePicture(picture);
  if (!pix) return result;
  engine.SetImage(pix.get());
  tesseract::ETEXT_DESC monitor;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // A deadline that has already passed gives zero or a negative count; raising it to 1 hands the
  // engine a positive limit in every case.
  monitor.set_deadline_msecs(static_cast<int32_t>(std::max<long long>(left.count(), 1)));
  if (engine.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  result.status = PictureStatus::kRecognised;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (!it) return result;
  constexpr auto kLine = tesseract::RIL_TEXTLINE;
  do {
    std::unique_ptr<char[]> text(it->GetUTF8Text(kLine));
    std::string words = DropSpacesBetweenCjk(Trimmed(text.get()));
    int left = 0, top = 0, right = 0, bottom = 0;
    // In a do-while loop, continue jumps to the Next call in the condition, so a skipped line
    // still advances the iterator.
    if (words.empty() || !it->BoundingBox(kLine, &left, &top, &right, &bottom)) continue;
    TextLine line;
    line.words = std::move(words);
    line.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    // Tesseract reports confidence as a percentage: 87 becomes 0.87.
    line.confidence = it->Confidence(kLine) / 100.0;
    result.lines.push_back(std::move(line));
  } while (it->Next(kLine));
  return result;
}
