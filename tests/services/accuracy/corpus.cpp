/*
 * Draws pages of known text and keeps each picture's bytes together with the lines drawn on it.
 * One Sentences object passes through the three groups in turn, so the order of the calls decides
 * which sentence lands in which picture. Any step that yields no picture throws, so a corpus is
 * never returned with pictures left out.
 */
#include "tests/services/accuracy/corpus.h"

#include <leptonica/allheaders.h>

#include <functional>
#include <stdexcept>

#include "services/recognition/picture_decode.h"
#include "tests/services/accuracy/man_text.h"
#include "tests/services/page_picture.h"

namespace {

const char* const kFonts[] = {"Noto Sans CJK SC", "Noto Serif CJK SC", "WenQuanYi Micro Hei",
                              "AR PL UMing CN"};
constexpr int kMargin = 40;

// Sentences handed out in turn, so no two pictures show the same.
class Sentences {
 public:
  // The corpus takes 72 lines of each language: 40 for the single blocks, 24 for the columns and 8
  // for the interface text. 200 leaves room for more.
  Sentences() : m_chinese(ChineseManLines(200, 16)), m_english(EnglishManLines(200, 40)) {}
  std::vector<std::string> Take(int chinese, int english) {
    std::vector<std::string> lines;
    // at() throws std::out_of_range once the sentences run out, rather than starting again with
    // ones already used.
    for (int i = 0; i < chinese; ++i) lines.push_back(m_chinese.at(m_nextChinese++));
    for (int i = 0; i < english; ++i) lines.push_back(m_english.at(m_nextEnglish++));
    return lines;
  }

 private:
  std::vector<std::string> m_chinese, m_english;
  std::size_t m_nextChinese = 0, m_nextEnglish = 0;
};

std::string Drawn(const Page& page) {
  std::string png = RenderPage(page);
  if (png.empty()) throw std::runtime_error("cannot draw a corpus page");
  return png;
}

std::string Encoded(Pix* pix, bool jpeg) {
  l_uint8* bytes = nullptr;
  size_t size = 0;
  // Quality 30 is low on purpose of the JPEG group: the encoding itself is the damage. PNG keeps
  // the pixels of the other groups as they are.
  bool written = jpeg ? pixWriteMemJpeg(&bytes, &size, pix, 30, 0) == 0
                      : pixWriteMem(&bytes, &size, pix, IFF_PNG) == 0;
  if (!written || !bytes) throw std::runtime_error("cannot encode a corpus picture");
  std::string file(reinterpret_cast<const char*>(bytes), size);
  // Leptonica allocated the buffer, so its own lept_free releases it, after the bytes have been
  // copied.
  lept_free(bytes);
  return file;
}

// apply must return a picture of its own even when it changes nothing, because SingleBlocks frees
// the source and the result separately.
struct Degradation {
  const char* group;
  std::function<Pix*(Pix*)> apply;  // a new picture
  bool jpeg;
};

// The JPEG entry only copies, as its loss comes later in Encoded. The small entry halves the 28
// pixel text to about 14.
const Degradation kDegradations[] = {
    {"block clean", [](Pix* pix) { return pixCopy(nullptr, pix); }, false},
    {"block noise", [](Pix* pix) { return pixAddGaussianNoise(pix, 28); }, false},
    {"block JPEG", [](Pix* pix) { return pixCopy(nullptr, pix); }, true},
    {"block blur", [](Pix* pix) { return pixBlockconv(pix, 1, 1); }, false},
    {"block small", [](Pix* pix) { return pixScale(pix, 0.5, 0.5); }, false},
};

void SingleBlocks(Sentences& sentences, std::vector<CorpusPicture>& corpus) {
  for (const Degradation& degradation : kDegradations) {
    for (const char* font : kFonts) {
      PageText text{.x = kMargin, .y = kMargin, .lines = sentences.Take(2, 2),
                    .fontFamily = font, .fontPixels = 28};
      auto [width, height] = TextSize(text);
      // RenderPage gives an encoded file while the degradations work on pixels, so the page is
      // decoded again first.
      PixPtr clean = DecodePicture(
          Drawn({.width = width + 2 * kMargin, .height = height + 2 * kMargin, .texts = {text}}));
      // A failed decoding is passed on as null, so the one check below covers both steps.
      PixPtr degraded(clean ? degradation.apply(clean.get()) : nullptr);
      if (!degraded) throw std::runtime_error("cannot degrade a corpus picture");
      corpus.push_back({degradation.group, degradation.group + std::string(", ") + font,
                        Encoded(degraded.get(), degradation.jpeg), text.lines});
    }
  }
}

void TwoColumnPages(Sentences& sentences, std::vector<CorpusPicture>& corpus) {
  for (const char* font : kFonts) {
    PageText left{.x = kMargin, .y = kMargin, .lines = sentences.Take(3, 3), .fontFamily = font,
                  .fontPixels = 22, .lineGap = 10};
    // The copy keeps font, size and top edge the same; only the text, the line gap and the left
    // edge are replaced.
    PageText right = left;
    right.lines = sentences.Take(3, 3);
    right.lineGap = 14;  // the columns' lines do not line up
    const int gutter = 50;
    right.x = kMargin + TextSize(left)[0] + gutter;
    const int height = std::max(TextSize(left)[1], TextSize(right)[1]) + 2 * kMargin;
    Page page{.width = right.x + TextSize(right)[0] + kMargin, .height = height,
              .texts = {left, right}};
    // Reading order is the whole left column, then the whole right one. An engine that reads
    // straight across both scores badly in CompareText, but not in CompareCharacters.
    std::vector<std::string> lines = left.lines;
    lines.insert(lines.end(), right.lines.begin(), right.lines.end());
    corpus.push_back({"two columns", std::string("two columns, ") + font, Drawn(page), lines});
  }
}

void InterfaceText(Sentences& sentences, std::vector<CorpusPicture>& corpus) {
  const std::vector<std::vector<std::string>> buttons = {
      {"取消", "确定"}, {"Cancel", "Apply", "OK"}, {"上一步", "下一步"}, {"Close", "Save"}};
  const Colour plates[] = {{0.16, 0.42, 0.82}, {0.18, 0.6, 0.32}, {0.8, 0.2, 0.2},
                           {0.3, 0.3, 0.34}};
  // The font's index also picks the row of buttons, so a font added to kFonts needs a row added
  // there.
  for (std::size_t i = 0; i < std::size(kFonts); ++i) {
    PageText body{.x = 24, .y = 20, .lines = sentences.Take(2, 2), .fontFamily = kFonts[i],
                  .fontPixels = 13, .lineGap = 8, .ink = {0.2, 0.2, 0.2}};
    // The size stays 0 until the buttons are placed, since their widths decide how wide the page
    // must be.
    Page page{.width = 0, .height = 0, .paper = {0.96, 0.96, 0.96}, .texts = {body}};
    int x = 24;
    const int y = 20 + TextSize(body)[1] + 30;
    std::vector<std::string> lines = body.lines;
    for (std::size_t b = 0; b < buttons[i].size(); ++b) {
      PageText button{.x = x, .y = y, .lines = {buttons[i][b]}, .fontFamily = kFonts[i],
                      .fontPixels = 13, .ink = {1, 1, 1}, .plate = plates[(i + b) % 4],
                      .padding = 8};
      // Moves past the text, the padding on both its sides and a gap of 16: a label 30 wide moves
      // x by 30 + 16 + 16 = 62.
      x += TextSize(button)[0] + 2 * button.padding + 16;
      page.texts.push_back(button);
      lines.push_back(buttons[i][b]);
    }
    // The body starts at 24, so 48 leaves the same margin on its right.
    page.width = std::max(x, TextSize(body)[0] + 48);
    page.height = y + 40;
    corpus.push_back({"interface text", std::string("interface text, ") + kFonts[i], Drawn(page),
                      lines});
  }
}

}  // namespace

std::vector<CorpusPicture> RenderedCorpus() {
  Sentences sentences;
  std::vector<CorpusPicture> corpus;
  SingleBlocks(sentences, corpus);
  TwoColumnPages(sentences, corpus);
  InterfaceText(sentences, corpus);
  return corpus;
}
