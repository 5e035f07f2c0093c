/*
 * Builds and reads the services' JSON with JsonCpp. ReplyError fills an object and passes it to
 * ReplyJson, which turns it into text through JsonText. The lookups return pointers into the
 * parsed tree, so root must outlive them and stay unchanged.
 */
#include "services/front/json_reply.h"

#include <memory>

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  // Counts significant digits, not decimals: 0.98768 is written as 0.9877.
  builder["precision"] = 4;
  return Json::writeString(builder, value);
}

void ReplyJson(httplib::Response& res, int status, const Json::Value& body) {
  res.status = status;
  res.set_content(JsonText(body), "application/json;charset=UTF-8");
}

void ReplyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message) {
  Json::Value body(Json::objectValue);
  body["error_code"] = code;
  body["error_msg"] = message;
  ReplyJson(res, status, body);
}

bool ParseJsonObject(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = 100;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    // Valid JSON of another kind, such as an array, also gives false, and root may then already be
    // filled.
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr) && root.isObject();
  } catch (const Json::Exception&) {
    return false;  // nested deeper than the stack limit
  }
}

const Json::Value* ValueAt(const Json::Value& root, std::initializer_list<const char*> path) {
  const Json::Value* node = &root;
  for (const char* name : path) {
    // Tested before find, which throws on a string, number or array. An empty path returns root
    // itself.
    if (!node->isObject()) return nullptr;
    node = node->find(name, name + std::char_traits<char>::length(name));
    if (node == nullptr) return nullptr;
  }
  return node;
}

const Json::Value* StringAt(const Json::Value& root, std::initializer_list<const char*> path) {
  const Json::Value* node = ValueAt(root, path);
  return node && node->isString() ? node : nullptr;
}
