#include "kit/web/script_bridge.h"

#include <json/json.h>

#include <memory>
#include <sstream>

namespace {

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // Plain ASCII, so the script survives whatever encoding the page declares.
  builder["emitUTF8"] = false;
  return Json::writeString(builder, value);
}

Json::Value TableJson(const BridgeTable& table) {
  Json::Value categories(Json::objectValue);
  for (const auto& [name, category] : table.categories) {
    Json::Value entry(Json::objectValue);
    entry["answers"] = Json::Value(Json::objectValue);
    for (const auto& [action, answer] : category.answers) entry["answers"][action] = answer;
    entry["actions"] = Json::Value(Json::objectValue);
    for (const std::string& action : category.actions) entry["actions"][action] = true;
    categories[name] = entry;
  }
  return categories;
}

}  // namespace

std::string BridgeScript(const BridgeTable& table, const std::string& origin) {
  // Everything the function relies on is taken before any script of the page runs, so a page
  // cannot change how it answers or what it forwards.
  return "(function () {\n"
         "  \"use strict\";\n"
         "  if (window.location.origin !== " + Compact(origin) + ") return;\n"
         "  var table = " + Compact(TableJson(table)) + ";\n"
         "  var channel = window.webkit.messageHandlers." + kBridgeChannel + ";\n"
         "  var post = channel.postMessage.bind(channel);\n"
         "  var stringify = JSON.stringify;\n"
         "  var has = Function.prototype.call.bind(Object.prototype.hasOwnProperty);\n"
         "  var text = String;\n"
         "  window." + table.function + " = function () {\n"
         "    if (arguments.length !== 2 && arguments.length !== 3) return \"\";\n"
         "    var category = text(arguments[0]), action = text(arguments[1]);\n"
         "    var value = arguments.length === 3 ? text(arguments[2]) : \"\";\n"
         "    if (!has(table, category)) return \"-3\";\n"
         "    var entry = table[category];\n"
         "    if (has(entry.answers, action)) return entry.answers[action];\n"
         "    if (!has(entry.actions, action)) return \"-2\";\n"
         "    post(stringify([category, action, value]));\n"
         "    return \"0\";\n"
         "  };\n"
         "})();\n";
}

std::string DetachScript(const BridgeTable& table) {
  return "if (typeof window." + table.function + " === \"function\") window." + table.function +
         " = function () { return undefined; };\n";
}

std::optional<ScriptCall> ParseForwardedCall(const BridgeTable& table, const std::string& message) {
  Json::Value parsed;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(message);
  if (!Json::parseFromStream(builder, in, &parsed, &errors) || !parsed.isArray() || parsed.size() != 3) return {};
  for (const Json::Value& item : parsed)
    if (!item.isString()) return {};
  ScriptCall call{parsed[0].asString(), parsed[1].asString(), parsed[2].asString()};
  const auto category = table.categories.find(call.category);
  if (category == table.categories.end() || !category->second.actions.contains(call.action)) return {};
  return call;
}
