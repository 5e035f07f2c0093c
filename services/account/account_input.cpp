/*
 * Checks account text without keeping any state: most functions give a verdict, while the nickname
 * one returns a trimmed copy. They share byte-wise character tests that do not depend on the
 * locale, and use GLib's UTF-8 validation where text beyond ASCII is allowed.
 */
#include "services/account/account_input.h"

#include <glib.h>

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The parameter is unsigned because a byte such as 0xE4 would be negative in a signed char and
// pass for a control character.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The number of characters of UTF-8 text, or nothing when it is not well-formed.
std::optional<long> Utf8Length(const std::string& text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::nullopt;
  }
  return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

}  // namespace

bool IsValidMobile(const std::string& mobile) {
  // The length test comes first, so the two indexed characters exist.
  return mobile.size() == 11 && mobile[0] == '1' && mobile[1] >= '3' && mobile[1] <= '9' &&
         std::all_of(mobile.begin(), mobile.end(), IsDigit);
}

bool IsValidPassword(const std::string& password) {
  // The limits count bytes, not characters: two three-byte characters already make 6.
  return password.size() >= 6 && password.size() <= 64 &&
         std::none_of(password.begin(), password.end(),
                      [](char c) { return IsControl(static_cast<unsigned char>(c)); }) &&
         Utf8Length(password).has_value();
}

bool IsValidThirdId(const std::string& provider, const std::string& openid) {
  if (provider == "qq") {
    return openid.size() >= 5 && openid.size() <= 11 && openid[0] != '0' &&
           std::all_of(openid.begin(), openid.end(), IsDigit);
  }
  if (provider == "wechat") {
    return openid.size() >= 6 && openid.size() <= 20 && IsLetter(openid[0]) &&
           std::all_of(openid.begin(), openid.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '-'; });
  }
  return false;
}

std::optional<std::string> CleanNickname(const std::string& nickname) {
  std::size_t first = nickname.find_first_not_of(' ');
  // A blank nickname gives an empty string, which callers can tell from the nothing returned for a
  // refused one.
  if (first == std::string::npos) return std::string();
  std::string trimmed = nickname.substr(first, nickname.find_last_not_of(' ') - first + 1);
  if (std::any_of(trimmed.begin(), trimmed.end(),
                  [](char c) { return IsControl(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  std::optional<long> length = Utf8Length(trimmed);
  // This limit counts code points: 20 characters of three bytes each, 60 bytes in all, still pass.
  if (!length || *length > 20) return std::nullopt;
  return trimmed;
}

bool IsValidUserid(const std::string& userid) {
  // Upper-case hexadecimal digits are refused, not converted.
  return userid.size() == 32 && std::all_of(userid.begin(), userid.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f');
         });
}
