#pragma once
// The script bridge: one table of categories and actions from which both the page's script
// function and the check of what it hands back are made. WebKitGTK delivers script messages
// asynchronously, so the function answers in the page itself: queries from the values in the
// table, "-3" for an unknown category, "-2" for an unknown action, "" for a wrong argument count,
// and "0" for an action, which it forwards to the client.
//
// Any frame of a page can post to the message channel, so every message carries the secret that
// only the script of the view's own top-level page holds; the view gives each page a new one.
// The script also reports the page's own trusted clicks, so that a new window can be tied to one.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// What the script of a top-level page hands over.
struct BridgeMessage {
  enum class Kind {
    Call,        // an action of the table
    ClickStart,  // a trusted click in the top-level page is being dispatched
    ClickEnd,    // and has been
  };
  Kind kind = Kind::Call;
  ScriptCall call;  // Call only
};

// The name of the message channel the script forwards actions through.
inline constexpr char kBridgeChannel[] = "pelornBridge";

// A new secret for one page: 32 hexadecimal digits from the system's random source.
std::string NewBridgeSecret();
// The user script that defines the function in top-level pages of origin (scheme://host[:port]),
// posting with secret.
std::string BridgeScript(const BridgeTable& table, const std::string& origin, const std::string& secret);
// The script that makes the function answer undefined from then on.
std::string DetachScript(const BridgeTable& table);
// A message posted with one of the secrets that names an action of the table, or reports a
// click; nothing for anything else.
std::optional<BridgeMessage> ParseBridgeMessage(const BridgeTable& table, const std::vector<std::string>& secrets,
                                                const std::string& message);
