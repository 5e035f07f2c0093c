#pragma once
// The script bridge: one table of categories and actions from which both the page's script
// function and the check of what it hands back are made. WebKitGTK delivers script messages
// asynchronously, so the function answers in the page itself: queries from the values in the
// table, "-3" for an unknown category, "-2" for an unknown action, "" for a wrong argument count,
// and "0" for an action, which it forwards to the client.
#include <map>
#include <optional>
#include <set>
#include <string>

struct BridgeCategory {
  // Queries answered in the page, action to answer.
  std::map<std::string, std::string> answers;
  // Actions handed to the client.
  std::set<std::string> actions;
};

struct BridgeTable {
  // The page's function name, e.g. "wkaction".
  std::string function;
  std::map<std::string, BridgeCategory> categories;
};

struct ScriptCall {
  std::string category;
  std::string action;
  std::string value;
};

// The name of the message channel the script forwards actions through.
inline constexpr char kBridgeChannel[] = "pelornBridge";

// The user script that defines the function in pages of origin (scheme://host[:port]).
std::string BridgeScript(const BridgeTable& table, const std::string& origin);
// The script that makes the function answer undefined from then on.
std::string DetachScript(const BridgeTable& table);
// A forwarded message, when it names an action of the table; nothing for anything else.
std::optional<ScriptCall> ParseForwardedCall(const BridgeTable& table, const std::string& message);
