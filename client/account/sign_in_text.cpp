/*
 * Writes and reads the plain text of the saved sign-in, a small JSON object; "sp" must be "1.0" on
 * both sides.
 */
#include "client/account/sign_in_text.h"

#include "client/account/reply_json.h"
#include "client/net/json_escape.h"
#include "kit/win/encoding.h"

namespace {

std::string Quoted(const std::wstring& value) { return "\"" + JsonEscape(WideToAnsi(value)) + "\""; }

}  // namespace

std::wstring BuildSignInText(const std::wstring& userid, const std::wstring& token) {
  const std::string text =
      "{\"sp\":\"1.0\",\"token\":" + Quoted(token) + ",\"userid\":" + Quoted(userid) + "}\n";
  return AnsiToWide(text.data(), text.size());
}

int ParseSignInText(const std::wstring& text, std::wstring& userid, std::wstring& token) {
  std::optional<Json::Value> root = ParseReplyJson(text);
  // On 1 both outputs stay untouched. A missing userid or token still returns 0 with an empty
  // string, so callers check for that.
  if (!root || ReplyString(*root, "sp") != L"1.0") return 1;
  userid = ReplyString(*root, "userid");
  token = ReplyString(*root, "token");
  return 0;
}
