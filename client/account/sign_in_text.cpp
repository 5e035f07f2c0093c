#include "client/account/sign_in_text.h"

#include "client/account/reply_json.h"
#include "kit/win/encoding.h"

namespace {

// JSON string escaping of the saved form: the short escapes, other control characters as \u with
// upper-case digits, every other byte as it is (the text stays in the locale's character set).
std::string Quoted(const std::wstring& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : WideToAnsi(value)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::wstring BuildSignInText(const std::wstring& userid, const std::wstring& token) {
  const std::string text =
      "{\"sp\":\"1.0\",\"token\":" + Quoted(token) + ",\"userid\":" + Quoted(userid) + "}\n";
  return AnsiToWide(text.data(), text.size());
}

int ParseSignInText(const std::wstring& text, std::wstring& userid, std::wstring& token) {
  std::optional<Json::Value> root = ParseReplyJson(text);
  if (!root || ReplyString(*root, "sp") != L"1.0") return 1;
  userid = ReplyString(*root, "userid");
  token = ReplyString(*root, "token");
  return 0;
}
