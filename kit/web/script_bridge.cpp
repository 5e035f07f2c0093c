/*
 * Makes both ends of the bridge from one BridgeTable. BridgeScript generates the page's function,
 * which posts a JSON array of strings: the secret, the kind and, for a call, category, action and
 * value. ParseBridgeMessage accepts just that shape, so the two have to change together.
 * NewBridgeSecret supplies the value that ties a message to its page.
 */
#include "kit/web/script_bridge.h"

#include <json/json.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// JSON text doubles as a JavaScript literal, so BridgeScript also uses this to quote the origin
// and the secret.
std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // Plain ASCII, so the script survives whatever encoding the page declares.
  builder["emitUTF8"] = false;
  return Json::writeString(builder, value);
}

// Actions become object keys so that the script can test them by name; their value true is not
// read. Both inner objects exist even when empty, as the script's has() would throw on undefined.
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

std::string NewBridgeSecret() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on until all 16 are there.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error("no random source for the bridge secret");
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    // High half first: 0xA7 becomes "a7".
    secret += kHex[b >> 4];
    secret += kHex[b & 15];
  }
  return secret;
}

// The generated function looks in answers before actions, so a name in both is answered and not
// forwarded. Lookups use own properties only, so a category called "toString" gives "-3" unless
// the table has it. Arguments are turned into strings because ParseBridgeMessage refuses anything
// else. The function name goes in unquoted and must be a valid identifier. A context without
// addEventListener, like HeadlessWebView's, gets the function but no click reports.
std::string BridgeScript(const BridgeTable& table, const std::string& origin, const std::string& secret) {
  // Everything the function relies on is taken before any script of the page runs, so a page
  // cannot change how it answers or what it forwards, nor read the secret.
  return "(function () {\n"
         "  \"use strict\";\n"
         "  if (window.top !== window || window.location.origin !== " + Compact(origin) + ") return;\n"
         "  var table = " + Compact(TableJson(table)) + ";\n"
         "  var secret = " + Compact(secret) + ";\n"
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
         "    post(stringify([secret, \"call\", category, action, value]));\n"
         "    return \"0\";\n"
         "  };\n"
         "  // A trusted click on this page, not in a frame inside it: a new window may follow, until\n"
         "  // the click has been dispatched. Registered first, these listeners run before the page's.\n"
         "  if (typeof window.addEventListener !== \"function\") return;\n"
         "  var later = window.setTimeout.bind(window);\n"
         "  var onClick = function (event) {\n"
         "    if (!event.isTrusted) return;\n"
         "    post(stringify([secret, \"click\"]));\n"
         "    later(function () { post(stringify([secret, \"clickend\"])); }, 0);\n"
         "  };\n"
         "  window.addEventListener(\"click\", onClick, true);\n"
         "  window.addEventListener(\"auxclick\", onClick, true);\n"
         "})();\n";
}

std::string DetachScript(const BridgeTable& table) {
  // The typeof test keeps the function from appearing on pages that never had it.
  return "if (typeof window." + table.function + " === \"function\") window." + table.function +
         " = function () { return undefined; };\n";
}

std::optional<BridgeMessage> ParseBridgeMessage(const BridgeTable& table, const std::vector<std::string>& secrets,
                                                const std::string& message) {
  Json::Value parsed;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(message);
  if (!Json::parseFromStream(builder, in, &parsed, &errors) || !parsed.isArray() || parsed.size() < 2) return {};
  // Checked up front, since asString would throw on a nested array or object.
  for (const Json::Value& item : parsed)
    if (!item.isString()) return {};
  const std::string secret = parsed[0].asString();
  // Several secrets may be valid at once; an empty list refuses every message.
  if (std::find(secrets.begin(), secrets.end(), secret) == secrets.end()) return {};
  const std::string kind = parsed[1].asString();
  // The length must match the kind exactly: two items for a click, five for a call.
  if (parsed.size() == 2 && (kind == "click" || kind == "clickend"))
    return BridgeMessage{.kind = kind == "click" ? BridgeMessage::Kind::ClickStart : BridgeMessage::Kind::ClickEnd,
                         .call = {}};
  if (kind != "call" || parsed.size() != 5) return {};
  ScriptCall call{parsed[2].asString(), parsed[3].asString(), parsed[4].asString()};
  const auto category = table.categories.find(call.category);
  // Only actions count here: a name found just in answers is refused, because the page answers
  // those itself and does not post them.
  if (category == table.categories.end() || !category->second.actions.contains(call.action)) return {};
  return BridgeMessage{.kind = BridgeMessage::Kind::Call, .call = std::move(call)};
}
