#include "kit/win/text_scripts.h"

#include <string_view>

namespace {

bool IsHangul(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}

// Letters and digits of scripts that set spaces between words: the alphabets from Latin to
// the Indic ones, and Hangul; Thai, Lao, Myanmar and Khmer run on like Chinese.
bool IsSpacedWordCharacter(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if ((c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) ||
      (c >= 0x1780 && c <= 0x17FF)) {
    return false;
  }
  return c < 0x2000 || IsHangul(c);
}

}  // namespace

bool IsCjkCharacter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, Han
         (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width and half-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

bool IsSetWithoutSpaces(char32_t c) { return IsCjkCharacter(c) && !IsHangul(c); }

bool LinesJoinWithSpace(char32_t before, char32_t after) {
  constexpr std::u32string_view kClosing = U",.;:!?)]}%";
  constexpr std::u32string_view kOpening = U"([{";
  return (IsSpacedWordCharacter(before) || kClosing.find(before) != kClosing.npos) &&
         (IsSpacedWordCharacter(after) || kOpening.find(after) != kOpening.npos);
}
