#pragma once
// Reading the JSON replies of the product's services, which arrive as wide text in the locale's
// character set.
#include <json/json.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

// The reply as JSON. A text that does not begin with "{" yields a null value, so every key reads as
// missing; a text that is not JSON yields nothing.
std::optional<Json::Value> ParseReplyJson(const std::wstring& reply);
// The member's string as wide text; empty when object is no object, or the member is missing or
// holds anything but a string.
std::wstring ReplyString(const Json::Value& object, const char* key);
// ReplyString of each named member into its field, in order.
void ReadReplyStrings(const Json::Value& object,
                      std::initializer_list<std::pair<const char*, std::wstring*>> fields);
// The envelope every service reply comes in: the "data" of a reply whose "code" is the string
// "200" (null when it has none); nothing for any other reply.
std::optional<Json::Value> ReplyEnvelopeData(const std::wstring& reply);
