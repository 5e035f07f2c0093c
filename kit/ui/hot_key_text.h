#pragma once
// Hot keys as text: modifier names (ctrl, alt, shift, super, in that order) and a letter or digit,
// joined by "+": "ctrl+2", "ctrl+shift+A". Read without case, blanks around "+" allowed.
#include <optional>
#include <string>

#include "kit/ui/types.h"

struct HotKey {
  UINT modifiers = 0;   // MOD_* flags
  UINT virtualKey = 0;  // '0'-'9', 'A'-'Z'
  bool operator==(const HotKey&) const = default;
};

// Nothing for text that names no such key, or whose modifiers lack ctrl, alt and super (a key
// with shift alone would take a letter from every text field).
std::optional<HotKey> ParseHotKey(const std::wstring& text);
// The same rules for a combination pressed on the keyboard.
bool IsHotKey(const HotKey& key);
// "ctrl+shift+A"; for messages, spaced: "ctrl + shift + A".
std::wstring HotKeyText(const HotKey& key, bool spaced = false);
