#pragma once
// JSON answers of the services.
#include <httplib.h>
#include <json/json.h>

#include <string>

// Compact UTF-8 JSON text of value.
std::string JsonText(const Json::Value& value);
// Sets status and the JSON body.
void ReplyJson(httplib::Response& res, int status, const Json::Value& body);
// The cloud services' error object {"error_code", "error_msg"}.
void ReplyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message);
// Parses text as a JSON object; false when it is not one.
bool ParseJsonObject(const std::string& text, Json::Value& root);
// The value at the path of member names, or nullptr when a step is missing or not an object.
const Json::Value* ValueAt(const Json::Value& root, std::initializer_list<const char*> path);
// Likewise, and nullptr when the value is not a string.
const Json::Value* StringAt(const Json::Value& root, std::initializer_list<const char*> path);
