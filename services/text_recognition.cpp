#include "services/text_recognition.h"

#include <leptonica/allheaders.h>
#include <tesseract/resultiterator.h>

#include <memory>

#include "services/cjk_spacing.h"

namespace {

struct PixFree {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

const l_uint8* Bytes(const std::string& data) {
  return reinterpret_cast<const l_uint8*>(data.data());
}

bool HasTooManyPixels(const std::string& picture) {
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
  if (pixReadHeaderMem(Bytes(picture), picture.size(), &format, &width, &height, &bps, &spp,
                       &colormap) != 0) {
    return false;  // decoding will tell
  }
  return static_cast<long long>(width) * height > kMaxPicturePixels;
}

std::string Trimmed(const char* text) {
  std::string line(text ? text : "");
  std::size_t end = line.find_last_not_of(" \t\r\n");
  std::size_t begin = line.find_first_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

}  // namespace

RecognitionResult RecognizeTextLines(tesseract::TessBaseAPI& engine, const std::string& picture) {
  RecognitionResult result;
  if (picture.empty()) return result;
  if (HasTooManyPixels(picture)) {
    result.status = PictureStatus::kTooManyPixels;
    return result;
  }
  PixPtr pix(pixReadMem(Bytes(picture), picture.size()));
  if (!pix) return result;
  result.status = PictureStatus::kRecognised;
  engine.SetImage(pix.get());
  if (engine.Recognize(nullptr) != 0) return result;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (!it) return result;
  constexpr auto kLine = tesseract::RIL_TEXTLINE;
  do {
    std::unique_ptr<char[]> text(it->GetUTF8Text(kLine));
    std::string words = DropSpacesBetweenCjk(Trimmed(text.get()));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (words.empty() || !it->BoundingBox(kLine, &left, &top, &right, &bottom)) continue;
    TextLine line;
    line.words = std::move(words);
    line.box = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    line.confidence = it->Confidence(kLine) / 100.0;
    result.lines.push_back(std::move(line));
  } while (it->Next(kLine));
  return result;
}
