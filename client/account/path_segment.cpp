/*
 * Percent-encodes a value byte by byte, so one character may give several groups: "é" is the bytes
 * C3 A9 and becomes "%C3%A9".
 */
#include "client/account/path_segment.h"

#include "kit/win/encoding.h"

std::wstring EncodePathSegment(const std::wstring& value) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (unsigned char c : WideToUtf8(value)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '~') {
      out += static_cast<wchar_t>(c);
    } else {
      out += L'%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}
