/*
 * Classifies characters by code-point range and uses that to strip runs of spaces with such a
 * character on both sides.
 */
#include "services/cjk_spacing.h"

#include "kit/win/encoding.h"

bool IsCjkCharacter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, Han
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width and half-width forms
         (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

std::string DropSpacesBetweenCjk(const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8);
  std::wstring kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ' && !kept.empty() && IsCjkCharacter(static_cast<char32_t>(kept.back()))) {
      std::size_t next = text.find_first_not_of(L' ', i);
      if (next != std::wstring::npos && IsCjkCharacter(static_cast<char32_t>(text[next]))) {
        // Skips the whole run: for "中  文" the first space is at 1 and next is 3, so i becomes 2
        // and the loop's increment lands on 文.
        i = next - 1;
        continue;
      }
    }
    kept += text[i];
  }
  return WideToUtf8(kept);
}
