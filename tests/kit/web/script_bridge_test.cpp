// The generated bridge script in a page of the stand-in view: what every kind of call answers and
// forwards, pages of other origins, a page posting to the channel itself, and a detached view.
#include <gtest/gtest.h>
#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/ui/backend.h"
#include "kit/web/headless_web_view.h"

namespace {

// The port is given explicitly and is not the https default, so a page can differ from this origin
// in the port alone.
constexpr wchar_t kOrigin[] = L"https://site.example:8443";

BridgeTable Table() {
  BridgeTable table{.function = "wkaction", .categories = {}};
  // "app" has only answers, which the page gets back directly, and "login" has only actions, which
  // are forwarded to the program. The tests use the pair to keep the two kinds apart.
  table.categories["app"].answers = {{"ver", "1.2.3.4"}, {"channel", "10001"}};
  table.categories["login"].actions = {"go", "close"};
  return table;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    WebViewEvents events;
    // The callback only records, so a test can see both what was forwarded and when.
    events.scriptAction = [this](WebView&, const ScriptCall& call) { calls.push_back(call); };
    view = std::make_shared<HeadlessWebView>(WebViewOptions{.bridgeOrigin = kOrigin, .bridge = Table(), .caFile = L""},
                                             std::move(events));
  }
  // Lets the loop deliver what pages forwarded.
  void Deliver() {
    // FALSE means do not block: the loop handles what is ready in the default context and ends
    // when nothing is left.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::shared_ptr<HeadlessWebView> view;
  std::vector<ScriptCall> calls;
};

TEST_F(Bridge, AnswersAndForwardsByTheTable) {
  view->Load(std::wstring(kOrigin) + L"/index/account/login");
  // An empty forwarded means that the call must not reach the program at all.
  struct Row {
    const wchar_t* call;
    const wchar_t* answer;
    std::optional<ScriptCall> forwarded;
  };
  // The rows fix the answers: "-3" for an unknown category, "-2" for an unknown name in a known
  // one, with case counting, "0" for an accepted action, and empty text when there are fewer than
  // two or more than three arguments. A missing value is forwarded as "" and the number 7 as "7".
  const Row rows[] = {
      {L"wkaction('app', 'ver')", L"1.2.3.4", {}},
      {L"wkaction('app', 'channel', 'ignored')", L"10001", {}},
      {L"wkaction('app', 'productname')", L"-2", {}},
      {L"wkaction('app', 'VER')", L"-2", {}},
      {L"wkaction('nosuch', 'ver')", L"-3", {}},
      {L"wkaction('login', 'stay')", L"-2", {}},
      {L"wkaction('login', 'Go', 'x')", L"-2", {}},
      {L"wkaction('login')", L"", {}},
      {L"wkaction()", L"", {}},
      {L"wkaction('login', 'go', 'a', 'b')", L"", {}},
      {L"wkaction('login', 'go', '{\"k\": \"値\"}')", L"0", ScriptCall{"login", "go", "{\"k\": \"値\"}"}},
      {L"wkaction('login', 'close')", L"0", ScriptCall{"login", "close", ""}},
      {L"wkaction('login', 'go', 7)", L"0", ScriptCall{"login", "go", "7"}},
      // Whatever the page does to the globals later, the function keeps working.
      {L"JSON.stringify = function () { return '[]'; }; wkaction('login', 'close', 'z')", L"0",
       ScriptCall{"login", "close", "z"}},
  };
  for (const Row& row : rows) {
    calls.clear();
    EXPECT_EQ(view->RunScript(row.call), row.answer) << row.call;
    // Forwarding goes through the main loop, so the page has its answer before the program hears
    // of the call.
    EXPECT_TRUE(calls.empty()) << "forwarded before the call returned: " << row.call;
    Deliver();
    if (row.forwarded) {
      // Asserted, because the next lines read calls[0].
      ASSERT_EQ(calls.size(), 1u) << row.call;
      EXPECT_EQ(calls[0].category, row.forwarded->category);
      EXPECT_EQ(calls[0].action, row.forwarded->action);
      EXPECT_EQ(calls[0].value, row.forwarded->value);
    } else {
      EXPECT_TRUE(calls.empty()) << row.call;
    }
  }
}

TEST_F(Bridge, OnlyPagesOfTheOriginGetIt) {
  // The first three differ from kOrigin in one part each: the host, the port and the scheme. The
  // last two are not web addresses with a host at all.
  for (const wchar_t* url : {L"https://other.example:8443/", L"https://site.example/", L"http://site.example:8443/",
                             L"file:///tmp/page.html", L"about:blank"}) {
    view->Load(url);
    EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"undefined") << url;
  }
  // Scheme and host are compared without case, so this is the same origin.
  view->Load(L"HTTPS://Site.Example:8443/upper");
  EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"function");
}

// The channel is open to every frame of the page: only messages with the page's secret count.
TEST_F(Bridge, TheChannelTakesOnlyThePageScriptsOwnMessages) {
  view->Load(std::wstring(kOrigin) + L"/");
  // Each literal is JavaScript source: the single quotes make the page post a string, whose
  // content is the JSON or broken JSON under test.
  for (const wchar_t* message :
       {L"'[\"login\",\"go\",\"v\"]'", L"'[\"\",\"call\",\"login\",\"go\",\"v\"]'",
        L"'[\"00000000000000000000000000000000\",\"call\",\"login\",\"go\",\"v\"]'", L"'not json'", L"'{}'",
        L"'[\"x\",\"click\"]'"})
    view->RunScript(std::wstring(L"window.webkit.messageHandlers.pelornBridge.postMessage(") + message + L")");
  Deliver();
  EXPECT_TRUE(calls.empty());
  // A genuine call still gets through on the same page, so the silence before it was not due to a
  // dead channel.
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'go', 'v')"), L"0");
  Deliver();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "v");
}

// A page's actions that arrive after the view has moved on to another page are dropped, even
// when the next page is of the same origin.
TEST_F(Bridge, APageLeftBehindIsNotHeard) {
  view->Load(std::wstring(kOrigin) + L"/first");
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'go', 'old')"), L"0");
  // There is no Deliver before this load, so "old" is still waiting in the loop when the page
  // changes, although its caller was already answered "0".
  view->Load(std::wstring(kOrigin) + L"/second");
  Deliver();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'go', 'new')"), L"0");
  Deliver();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "new");
}

TEST(BridgeMessages, NeedAKnownSecretAndAnActionOfTheTable) {
  const std::string secret = NewBridgeSecret();
  // The secret is 32 lower-case hex digits, and a second call gives a different one.
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(NewBridgeSecret(), secret);
  // Several secrets may be valid at the same time; a match with any entry of the list is enough.
  const std::vector<std::string> secrets{"older", secret};
  // Turns each outcome into one string, so that the table below can hold plain pairs.
  auto kind = [&](const std::string& message) -> std::string {
    const auto parsed = ParseBridgeMessage(Table(), secrets, message);
    if (!parsed) return "dropped";
    switch (parsed->kind) {
      case BridgeMessage::Kind::Call: return parsed->call.category + "/" + parsed->call.action + "/" + parsed->call.value;
      case BridgeMessage::Kind::ClickStart: return "click";
      case BridgeMessage::Kind::ClickEnd: return "clickend";
    }
    return "";
  };
  // The raw string pieces join into messages such as ["<secret>","call","login","go","v"]. A call
  // needs exactly five strings, so four parts or the number 3 as the value are dropped, and a
  // click needs exactly two. "app" with "ver" is dropped as well, because it is an answer and not
  // an action.
  const std::pair<std::string, std::string> rows[] = {
      {R"([")" + secret + R"(","call","login","go","v"])", "login/go/v"},
      {R"(["older","call","login","close",""])", "login/close/"},
      {R"([")" + secret + R"(","click"])", "click"},
      {R"([")" + secret + R"(","clickend"])", "clickend"},
      {R"(["other","call","login","go","v"])", "dropped"},
      {R"([")" + secret.substr(1) + R"(","call","login","go","v"])", "dropped"},
      {R"(["login","go","v"])", "dropped"},
      {R"([")" + secret + R"(","call","login","evil","v"])", "dropped"},
      {R"([")" + secret + R"(","call","app","ver",""])", "dropped"},
      {R"([")" + secret + R"(","call","login","go"])", "dropped"},
      {R"([")" + secret + R"(","call","login","go",3])", "dropped"},
      {R"([")" + secret + R"(","click","x"])", "dropped"},
      {R"({"secret":")" + secret + R"("})", "dropped"},
      {"not json", "dropped"},
  };
  for (const auto& [message, expected] : rows) EXPECT_EQ(kind(message), expected) << message;
}

TEST_F(Bridge, ADetachedViewAnswersUndefinedAndForwardsNothing) {
  view->Load(std::wstring(kOrigin) + L"/");
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'close')"), L"0");
  // The accepted "close" is still in the loop at this point, and detaching must drop it too.
  view->DetachBridge();
  // The loaded page still has the function, but it now answers undefined even for "ver", which
  // needs no forwarding.
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'close')"), L"undefined");
  EXPECT_EQ(view->RunScript(L"wkaction('app', 'ver')"), L"undefined");
  Deliver();
  EXPECT_TRUE(calls.empty());
  view->Load(std::wstring(kOrigin) + L"/again");
  // On a page loaded after detaching, the function is not defined in the first place.
  EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"undefined");
}

TEST(Origin, AsPagesSeeIt) {
  // Scheme and host become lower case, the path and query go, and port 443 is left out as the
  // https default.
  EXPECT_EQ(OriginOf("HTTPS://LocalHost:443/a?b"), "https://localhost");
  EXPECT_EQ(OriginOf("https://localhost:8443/x"), "https://localhost:8443");
  EXPECT_EQ(OriginOf("http://h.example:80"), "http://h.example");
  // A port is dropped only when it is the default of its own scheme, so 443 stays with http.
  EXPECT_EQ(OriginOf("http://h.example:443/"), "http://h.example:443");
  // Addresses without a web origin give an empty string.
  EXPECT_EQ(OriginOf("file:///etc/passwd"), "");
  EXPECT_EQ(OriginOf("not an address"), "");
}

}  // namespace
