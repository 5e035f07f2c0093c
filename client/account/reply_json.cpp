/*
 * Reads service replies without failing on odd shapes: ParseReplyJson makes the tree,
 * ReplyEnvelopeData unwraps "data", and ReplyString turns whatever is missing or mistyped into an
 * empty string.
 */
#include "client/account/reply_json.h"

#include <memory>

#include "kit/win/encoding.h"

std::optional<Json::Value> ParseReplyJson(const std::wstring& reply) {
  const std::string text = WideToAnsi(reply);
  if (text.empty() || text.front() != '{') return Json::Value();
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr)) return std::nullopt;
  return root;
}

std::wstring ReplyString(const Json::Value& object, const char* key) {
  // find may only be called on an object or null, and "data" can be anything.
  if (!object.isObject()) return {};
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  if (!member || !member->isString()) return {};
  // Taken up to a NUL, as a C string would be.
  return AnsiToWide(member->asCString());
}

std::optional<Json::Value> ReplyEnvelopeData(const std::wstring& reply) {
  std::optional<Json::Value> root = ParseReplyJson(reply);
  // A numeric 200 is refused, as ReplyString reads it as empty. Past this test root is an object,
  // which get needs.
  if (!root || ReplyString(*root, "code") != L"200") return std::nullopt;
  return root->get("data", Json::Value());
}

void ReadReplyStrings(const Json::Value& object,
                      std::initializer_list<std::pair<const char*, std::wstring*>> fields) {
  // A missing member empties its field; no old value survives.
  for (const auto& [key, field] : fields) *field = ReplyString(object, key);
}
