#pragma once
// What the sign-in pages may send: checked before anything reaches the database.
#include <optional>
#include <string>

// A mainland mobile number: 11 digits beginning with 13 to 19.
bool IsValidMobile(const std::string& mobile);
// 6 to 64 bytes of text without control characters.
bool IsValidPassword(const std::string& password);
// A QQ number (5 to 11 digits, no leading zero) for "qq"; a WeChat id (a letter, then 5 to 19
// letters, digits, "_" or "-") for "wechat"; false for any other provider.
bool IsValidThirdId(const std::string& provider, const std::string& openid);
// The nickname trimmed of spaces; nothing when it is not UTF-8, holds control characters or is
// longer than 20 characters.
std::optional<std::string> CleanNickname(const std::string& nickname);
// Account ids as this service makes them: 32 lower-case hexadecimal digits.
bool IsValidUserid(const std::string& userid);
