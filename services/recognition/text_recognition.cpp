#include "services/recognition/text_recognition.h"

#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "services/recognition/hangul_words.h"
#include "services/recognition/light_on_dark.h"
#include "services/recognition/picture_decode.h"
#include "services/recognition/picture_size.h"

RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture,
                                     std::chrono::steady_clock::time_point deadline,
                                     tesseract::TessBaseAPI* hangulWords) {
  RecognitionResult result;
  std::optional<long long> pixels = DeclaredPixels(picture);
  if (!pixels || *pixels <= 0) return result;
  if (*pixels > kMaxPicturePixels) {
    result.status = PictureStatus::kTooManyPixels;
    return result;
  }
  PixPtr pix = DecodePicture(picture);
  if (!pix) return result;
  // Tesseract cuts the whole page at one threshold, which loses light text on a mid-tone ground
  // (a title bar) as well as on a dark one.
  if (PixPtr lightened = WithDarkGroundInverted(pix.get(), DarkGrounds::kBelowPage)) {
    pix = std::move(lightened);
  }
  engine.SetImage(pix.get());
  struct ClearAfter {
    tesseract::TessBaseAPI& engine;
    ~ClearAfter() { engine.Clear(); }
  } clear{engine};
  tesseract::ETEXT_DESC monitor;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  monitor.set_deadline_msecs(static_cast<int32_t>(std::max<long long>(left.count(), 1)));
  if (engine.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) {
    result.status = PictureStatus::kTimedOut;
    return result;
  }
  result.status = PictureStatus::kRecognised;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (!it) return result;
  std::optional<HangulWords> hangul;
  if (hangulWords) hangul.emplace(*hangulWords, pix.get());
  // Tesseract's layout sometimes runs one line across two columns with a wide gap in it: its
  // words are taken, and a line is split where two words stand a line's height apart or more.
  int lineHeight = 0, pieceWords = 0;
  do {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
      lineHeight = bottom - top;
      pieceWords = 0;
    }
    std::unique_ptr<char[]> read(it->GetUTF8Text(tesseract::RIL_WORD));
    if (!read || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
    const std::string text = hangul ? hangul->Checked(read.get(), left, top, right, bottom, deadline) : read.get();
    const double confidence = it->Confidence(tesseract::RIL_WORD) / 100.0;
    if (pieceWords > 0 && left - result.lines.back().box[1][0] < lineHeight) {
      TextLine& piece = result.lines.back();
      // Korean words are read a syllable group at a time; only Tesseract's own blanks part them.
      piece.words += std::string(it->BlanksBeforeWord() > 0 ? " " : "") + text;
      piece.box = {{{piece.box[0][0], std::min(piece.box[0][1], top)},
                    {right, std::min(piece.box[0][1], top)},
                    {right, std::max(piece.box[2][1], bottom)},
                    {piece.box[0][0], std::max(piece.box[2][1], bottom)}}};
      piece.confidence = (piece.confidence * pieceWords + confidence) / (pieceWords + 1);
      ++pieceWords;
      continue;
    }
    TextLine piece;
    piece.words = text;
    piece.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    piece.confidence = confidence;
    result.lines.push_back(std::move(piece));
    pieceWords = 1;
  } while (it->Next(tesseract::RIL_WORD));
  return result;
}
