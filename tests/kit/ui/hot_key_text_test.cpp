/*
 * Runs texts through the hot key parser, then writes each key it yields back to text, so spacing,
 * letter case and modifier order in the input all end in one spelling. Rejected texts must give no
 * key at all.
 */
#include "kit/ui/hot_key_text.h"

#include <gtest/gtest.h>

#include "kit/win/encoding.h"

namespace {

TEST(HotKeyText, ReadsWhatItWritesAndRefusesWhatIsNoHotKey) {
  const struct {
    const wchar_t* text;
    std::optional<HotKey> key;
    const wchar_t* written;  // HotKeyText of the key read
  } cases[] = {
      {L"ctrl+2", HotKey{MOD_CONTROL, '2'}, L"ctrl+2"},
      {L" Ctrl + Shift + a ", HotKey{MOD_CONTROL | MOD_SHIFT, 'A'}, L"ctrl+shift+A"},
      {L"shift+super+alt+ctrl+Z", HotKey{MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, 'Z'}, L"ctrl+alt+shift+super+Z"},
      {L"alt+9", HotKey{MOD_ALT, '9'}, L"alt+9"},
      {L"shift+A", std::nullopt, nullptr},  // shift alone takes letters from text fields
      {L"A", std::nullopt, nullptr},
      {L"ctrl+F5", std::nullopt, nullptr},
      {L"ctrl+ctrl+2", std::nullopt, nullptr},
      {L"meta+2", std::nullopt, nullptr},
      {L"ctrl+", std::nullopt, nullptr},
      {L"ctrl+é", std::nullopt, nullptr},
      {L"", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    // Refused rows expect an empty optional, so their null text is never compared.
    const std::optional<HotKey> key = ParseHotKey(c.text);
    EXPECT_EQ(key, c.key);
    if (key) {
      EXPECT_EQ(HotKeyText(*key), c.written);
    }
  }
  // With true as second argument the parts are joined by " + " instead of a bare plus.
  EXPECT_EQ(HotKeyText({MOD_CONTROL | MOD_SHIFT, 'A'}, true), L"ctrl + shift + A");
}

}  // namespace
