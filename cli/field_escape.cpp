/*
 * Walks the bytes once, copying whole printable characters and escaping the rest. The result
 * depends on the locale the program has set.
 */
#include "cli/field_escape.h"

#include <cwchar>
#include <cwctype>

namespace {

// Two digits, high half first: byte 0x1B becomes \x1B.
void AppendHex(std::string& out, unsigned char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string EscapeField(std::string_view bytes) {
  std::string out;
  std::mbstate_t state{};
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '\\': out += "\\\\"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      default: break;
    }
    wchar_t character = 0;
    // Invalid and cut-off sequences return values near the top of size_t, so they exceed the
    // remaining length; a NUL byte gives 0.
    const std::size_t length = std::mbrtowc(&character, bytes.data() + i, bytes.size() - i, &state);
    if (length == 0 || length > bytes.size() - i || !std::iswprint(static_cast<wint_t>(character))) {
      // Not a whole printable character: this byte alone is shown as a number.
      state = std::mbstate_t{};
      // Advancing one byte lets decoding resume at the next valid character.
      AppendHex(out, byte);
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out;
}
