/*
 * Makes one pass over the wide text, judging a space by the last character kept and the next one
 * that is no space.
 */
#include "services/recognition/cjk_spacing.h"

#include "kit/win/encoding.h"

std::string DropSpacesBetweenCjk(const std::string& utf8) {
  std::wstring text = Utf8ToWide(utf8);
  std::wstring kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L' ' && !kept.empty() &&
        IsSetWithoutSpaces(static_cast<char32_t>(kept.back()))) {
      std::size_t next = text.find_first_not_of(L' ', i);
      if (next != std::wstring::npos && IsSetWithoutSpaces(static_cast<char32_t>(text[next]))) {
        // The loop's ++i then lands on next: with spaces at 1 and 2, next is 3 and i becomes 2.
        i = next - 1;
        continue;
      }
    }
    kept += text[i];
  }
  return WideToUtf8(kept);
}
