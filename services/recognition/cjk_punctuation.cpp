#include "services/recognition/cjk_punctuation.h"

#include <vector>

#include "kit/win/encoding.h"
#include "kit/win/text_scripts.h"

namespace {

constexpr wchar_t kFullWidthOffset = 0xFF01 - L'!';
constexpr wchar_t kFullWidthOpen = 0xFF08, kFullWidthClose = 0xFF09, kAngleOpen = 0x3008;

bool IsFullWidthAscii(wchar_t c) { return c >= 0xFF01 && c <= 0xFF5E; }

bool IsFullWidthLetterOrDigit(wchar_t c) {
  const wchar_t ascii = static_cast<wchar_t>(c - kFullWidthOffset);
  return IsFullWidthAscii(c) && ((ascii >= L'0' && ascii <= L'9') ||
                                 ((ascii | 0x20) >= L'a' && (ascii | 0x20) <= L'z'));
}

// Chinese or Japanese text at i: a full-width letter is a Latin one drawn wide, not that.
bool IsSetWideAt(const std::wstring& text, std::size_t i) {
  return i < text.size() && IsSetWithoutSpaces(static_cast<char32_t>(text[i])) &&
         !IsFullWidthLetterOrDigit(text[i]);
}

// The nearest character that is not a space before (step -1) or after (step 1) position i.
std::size_t NearestNonSpace(const std::wstring& text, std::size_t i, int step) {
  for (std::size_t j = i + step; j < text.size(); j += step) {
    if (text[j] != L' ') return j;
  }
  return std::wstring::npos;
}

wchar_t Wide(wchar_t c) { return static_cast<wchar_t>(c + kFullWidthOffset); }
wchar_t Narrow(wchar_t c) { return static_cast<wchar_t>(c - kFullWidthOffset); }

}  // namespace

std::string PunctuationForScript(const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8);
  // Unclosed brackets: where each stands, and whether it is (or became) full-width.
  std::vector<std::pair<std::size_t, bool>> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const bool wideBefore = IsSetWideAt(text, NearestNonSpace(text, i, -1));
    const bool wideBeside = wideBefore || IsSetWideAt(text, NearestNonSpace(text, i, 1));
    if (c == L',' || c == L';' || c == L':' || c == L'!' || c == L'?') {
      if (wideBefore) text[i] = Wide(c);
    } else if (c == L'(' || c == kFullWidthOpen || c == kAngleOpen) {
      open.emplace_back(i, wideBeside);
      if (c != kAngleOpen) text[i] = wideBeside ? kFullWidthOpen : L'(';
    } else if (c == L')' || c == kFullWidthClose) {
      bool wide = c == L')' ? wideBefore : wideBeside;
      if (!open.empty()) {
        const auto [at, openWide] = open.back();
        open.pop_back();
        wide = openWide;
        // An angle bracket closed by a parenthesis was a parenthesis misread.
        if (text[at] == kAngleOpen) text[at] = wide ? kFullWidthOpen : L'(';
      }
      text[i] = wide ? kFullWidthClose : L')';
    } else if (IsFullWidthAscii(c) && !wideBeside) {
      text[i] = Narrow(c);
    }
  }
  return WideToUtf8(text);
}
