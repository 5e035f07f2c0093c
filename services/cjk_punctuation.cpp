#include "services/cjk_punctuation.h"

#include <vector>

#include "kit/win/encoding.h"
#include "services/cjk_spacing.h"

namespace {

constexpr wchar_t kFullWidthOffset = 0xFF01 - L'!';
constexpr wchar_t kFullWidthOpen = 0xFF08, kFullWidthClose = 0xFF09, kAngleOpen = 0x3008;

bool IsCjkAt(const std::wstring& text, std::size_t i) {
  return i < text.size() && IsCjkCharacter(static_cast<char32_t>(text[i]));
}

// The nearest character that is not a space before (step -1) or after (step 1) position i.
std::size_t NearestNonSpace(const std::wstring& text, std::size_t i, int step) {
  for (std::size_t j = i + step; j < text.size(); j += step) {
    if (text[j] != L' ') return j;
  }
  return std::wstring::npos;
}

}  // namespace

std::string FullWidthPunctuationInCjk(const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8);
  // Unclosed brackets: where each stands, and whether it is (or became) full-width.
  std::vector<std::pair<std::size_t, bool>> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const bool cjkBefore = IsCjkAt(text, NearestNonSpace(text, i, -1));
    bool widen = false;
    if (c == L',' || c == L';' || c == L':' || c == L'!' || c == L'?') {
      widen = cjkBefore;
    } else if (c == L'(') {
      widen = cjkBefore || IsCjkAt(text, NearestNonSpace(text, i, 1));
      open.emplace_back(i, widen);
    } else if (c == kAngleOpen || c == kFullWidthOpen) {
      open.emplace_back(i, true);
    } else if (c == L')' || c == kFullWidthClose) {
      if (open.empty()) {
        widen = cjkBefore;
      } else {
        auto [at, wide] = open.back();
        open.pop_back();
        widen = wide;
        // An angle bracket closed by a parenthesis was a parenthesis misread.
        if (text[at] == kAngleOpen) text[at] = kFullWidthOpen;
      }
      if (c == kFullWidthClose) continue;
    }
    if (widen) text[i] = static_cast<wchar_t>(c + kFullWidthOffset);
  }
  return WideToUtf8(text);
}
