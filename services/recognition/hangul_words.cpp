#include "services/recognition/hangul_words.h"

#include <leptonica/allheaders.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

#include "kit/win/encoding.h"

namespace {

bool IsHangulSyllable(wchar_t c) { return c >= 0xAC00 && c <= 0xD7AF; }

std::size_t HangulIn(const std::wstring& text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, IsHangulSyllable));
}

// Whether more than half of the letters of text (UTF-8, spaces not counted) are Hangul.
bool MostlyHangul(const std::string& text) {
  std::wstring letters = Utf8ToWide(text);
  std::erase_if(letters, [](wchar_t c) { return c == L' ' || c == L'\n'; });
  return 2 * HangulIn(letters) > letters.size();
}

}  // namespace

HangulWords::HangulWords(tesseract::TessBaseAPI& hangul, Pix* picture)
    : m_hangul(hangul), m_width(pixGetWidth(picture)), m_height(pixGetHeight(picture)) {
  m_hangul.SetImage(picture);
}

std::string HangulWords::Checked(const std::string& word, int left, int top, int right, int bottom,
                                 std::chrono::steady_clock::time_point deadline) {
  if (HangulIn(Utf8ToWide(word)) > 0) return word;
  // A margin round the word, as a line has above and below its letters.
  const int margin = std::max(2, (bottom - top) / 8);
  left = std::max(0, left - margin);
  top = std::max(0, top - margin);
  right = std::min(m_width, right + margin);
  bottom = std::min(m_height, bottom + margin);
  if (right <= left || bottom <= top) return word;
  m_hangul.SetRectangle(left, top, right - left, bottom - top);
  tesseract::ETEXT_DESC monitor;
  const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  monitor.set_deadline_msecs(static_cast<int32_t>(std::max<long long>(rest.count(), 1)));
  if (m_hangul.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) return word;
  // Its words joined where Tesseract saw blanks: the model's own text parts every syllable.
  std::unique_ptr<tesseract::ResultIterator> it(m_hangul.GetIterator());
  if (!it) return word;
  std::string reading;
  do {
    std::unique_ptr<char[]> part(it->GetUTF8Text(tesseract::RIL_WORD));
    if (!part) continue;
    if (!reading.empty() && it->BlanksBeforeWord() > 0) reading += ' ';
    reading += part.get();
  } while (it->Next(tesseract::RIL_WORD));
  return MostlyHangul(reading) ? reading : word;
}
