#pragma once
// The plaintext of the saved sign-in: {"sp":"1.0","token":"...","userid":"..."} and a line feed.
#include <string>

std::wstring BuildSignInText(const std::wstring& userid, const std::wstring& token);
// 0 with userid and token when the text is accepted ("sp" is "1.0"), non-zero otherwise.
int ParseSignInText(const std::wstring& text, std::wstring& userid, std::wstring& token);
