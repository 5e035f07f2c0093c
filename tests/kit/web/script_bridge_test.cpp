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

constexpr wchar_t kOrigin[] = L"https://site.example:8443";

BridgeTable Table() {
  BridgeTable table{.function = "wkaction", .categories = {}};
  table.categories["app"].answers = {{"ver", "1.2.3.4"}, {"channel", "10001"}};
  table.categories["login"].actions = {"go", "close"};
  return table;
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    WebViewEvents events;
    events.scriptAction = [this](WebView&, const ScriptCall& call) { calls.push_back(call); };
    view = std::make_shared<HeadlessWebView>(WebViewOptions{.bridgeOrigin = kOrigin, .bridge = Table(), .caFile = L""},
                                             std::move(events));
  }
  // Lets the loop deliver what pages forwarded.
  void Deliver() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::shared_ptr<HeadlessWebView> view;
  std::vector<ScriptCall> calls;
};

TEST_F(Bridge, AnswersAndForwardsByTheTable) {
  view->Load(std::wstring(kOrigin) + L"/index/account/login");
  struct Row {
    const wchar_t* call;
    const wchar_t* answer;
    std::optional<ScriptCall> forwarded;
  };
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
    EXPECT_TRUE(calls.empty()) << "forwarded before the call returned: " << row.call;
    Deliver();
    if (row.forwarded) {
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
  for (const wchar_t* url : {L"https://other.example:8443/", L"https://site.example/", L"http://site.example:8443/",
                             L"file:///tmp/page.html", L"about:blank"}) {
    view->Load(url);
    EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"undefined") << url;
  }
  view->Load(L"HTTPS://Site.Example:8443/upper");
  EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"function");
}

TEST_F(Bridge, TheChannelTakesOnlyActionsOfTheTable) {
  view->Load(std::wstring(kOrigin) + L"/");
  for (const wchar_t* message : {L"'[\"login\",\"evil\",\"\"]'", L"'[\"app\",\"ver\",\"\"]'", L"'not json'",
                                 L"'[\"login\",\"go\"]'", L"'[\"login\",\"go\",3]'", L"'{}'"})
    view->RunScript(std::wstring(L"window.webkit.messageHandlers.pelornBridge.postMessage(") + message + L")");
  Deliver();
  EXPECT_TRUE(calls.empty());
  view->RunScript(L"window.webkit.messageHandlers.pelornBridge.postMessage('[\"login\",\"go\",\"v\"]')");
  Deliver();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "v");
}

TEST_F(Bridge, ADetachedViewAnswersUndefinedAndForwardsNothing) {
  view->Load(std::wstring(kOrigin) + L"/");
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'close')"), L"0");
  view->DetachBridge();
  EXPECT_EQ(view->RunScript(L"wkaction('login', 'close')"), L"undefined");
  EXPECT_EQ(view->RunScript(L"wkaction('app', 'ver')"), L"undefined");
  Deliver();
  EXPECT_TRUE(calls.empty());
  view->Load(std::wstring(kOrigin) + L"/again");
  EXPECT_EQ(view->RunScript(L"typeof wkaction"), L"undefined");
}

TEST(Origin, AsPagesSeeIt) {
  EXPECT_EQ(OriginOf("HTTPS://LocalHost:443/a?b"), "https://localhost");
  EXPECT_EQ(OriginOf("https://localhost:8443/x"), "https://localhost:8443");
  EXPECT_EQ(OriginOf("http://h.example:80"), "http://h.example");
  EXPECT_EQ(OriginOf("http://h.example:443/"), "http://h.example:443");
  EXPECT_EQ(OriginOf("file:///etc/passwd"), "");
  EXPECT_EQ(OriginOf("not an address"), "");
}

}  // namespace
