/*
 * Turns hot keys into text and back, and decides which are allowed. Reading and writing share the
 * table of modifier names, so the text of an allowed key, spaced or not, reads back as the same
 * key.
 */
#include "kit/ui/hot_key_text.h"

#include <cwctype>

namespace {

struct ModifierName {
  UINT flag;
  const wchar_t* name;
};
constexpr ModifierName kModifiers[] = {
    {MOD_CONTROL, L"ctrl"}, {MOD_ALT, L"alt"}, {MOD_SHIFT, L"shift"}, {MOD_WIN, L"super"}};

std::wstring Trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

// Shift alone is not enough: Shift+A is refused, Ctrl+Shift+A accepted.
bool IsHotKey(const HotKey& key) {
  const bool keyOk = (key.virtualKey >= '0' && key.virtualKey <= '9') || (key.virtualKey >= 'A' && key.virtualKey <= 'Z');
  return keyOk && (key.modifiers & (MOD_CONTROL | MOD_ALT | MOD_WIN)) != 0 &&
         (key.modifiers & ~(MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN)) == 0;
}

std::optional<HotKey> ParseHotKey(const std::wstring& text) {
  HotKey key;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find(L'+', start);
    const std::wstring part = Lower(Trimmed(text.substr(start, plus == std::wstring::npos ? plus : plus - start)));
    // The last part is the key and must be one character, so "ctrl+" fails on its empty end.
    if (plus == std::wstring::npos) {
      if (part.size() != 1) return std::nullopt;
      key.virtualKey = static_cast<UINT>(std::towupper(part[0]));
      break;
    }
    UINT flag = 0;
    for (const ModifierName& m : kModifiers)
      if (part == m.name) flag = m.flag;
    // Refuses unknown names, empty parts and repeats such as "ctrl+ctrl+a".
    if (!flag || (key.modifiers & flag)) return std::nullopt;
    key.modifiers |= flag;
    start = plus + 1;
  }
  if (!IsHotKey(key)) return std::nullopt;
  return key;
}

// Modifiers come in the table's order, however they were typed: "shift+ctrl+a" is written back as
// "ctrl+shift+A".
std::wstring HotKeyText(const HotKey& key, bool spaced) {
  const std::wstring joint = spaced ? L" + " : L"+";
  std::wstring text;
  for (const ModifierName& m : kModifiers)
    if (key.modifiers & m.flag) text += m.name + joint;
  return text + static_cast<wchar_t>(key.virtualKey);
}
