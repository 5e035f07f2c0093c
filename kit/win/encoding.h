#pragma once
// Conversions between wide text, the locale's narrow character set ("ANSI") and UTF-8.
// When the locale is plain ASCII the narrow set is UTF-8, so Chinese text survives. A narrow byte
// that is not valid in the set becomes a lone surrogate (U+DC80 to U+DCFF) in wide text and that
// byte again in narrow text, so file names of any bytes round-trip; UTF-8 (what is shown) gets
// U+FFFD for it.
#include <cstddef>
#include <string>
#include <string_view>

// The narrow character set of the user's locale, as iconv names it.
const std::string& AnsiCodeset();

// Other unrepresentable characters become "?".
std::string WideToAnsi(std::wstring_view text);
// Converts exactly len bytes; a leading U+FEFF is dropped.
std::wstring AnsiToWide(const char* bytes, std::size_t len);
// Converts up to the NUL; no mark removal.
std::wstring AnsiToWide(const char* text);
// Decodes UTF-8 and re-encodes in the narrow set; ends at the first NUL.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view utf8);
