// Signing in inside the client, headless, with the web view's stand-in in the real web windows and
// a real pelornocr-server: the script bridge's every row with its effect, the paths through the
// nested windows, new-window requests, calls from a view whose window is gone, and the account
// pop-up with signing out.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "client/account/account_records.h"
#include "client/account/masked_mobile.h"
#include "client/app/app_globals.h"
#include "client/app/settings.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/ui/main_messages.h"
#include "client/web/web_view_registry.h"
#include "kit/ui/test_driver.h"
#include "kit/web/headless_web_view.h"
#include "kit/win/encoding.h"
#include "tests/client/main/main_test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"

namespace fs = std::filesystem;
using namespace maintest;
using namespace std::chrono_literals;

namespace {

// The search goes by owner window, so the result is null once the window's entry has left the
// registry, and also when the registered view is not a HeadlessWebView, because the cast then
// gives null.
std::shared_ptr<HeadlessWebView> ViewOf(HWND wnd) {
  for (const WebViewRegistryEntry& entry : webViewRegistry)
    if (entry.owner == wnd) return std::dynamic_pointer_cast<HeadlessWebView>(entry.webView);
  return nullptr;
}

// An empty indentation makes the writer put everything on one line, so the text can serve as a
// request body or inside a script call without line breaks.
std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// The demo account's profile as the sign-in page hands it over.
Json::Value DemoProfile() {
  // The reply comes from a real sign-in against the server, so the token and the other fields are
  // ones it issued, not made-up values. Only mobile and password are taken from the demo file.
  Json::Value demo;
  std::istringstream(ReadFileBytes(Server().dataFolder() / "demo-account.json")) >> demo;
  Json::Value body;
  body["mobile"] = demo["mobile"];
  body["password"] = demo["password"];
  const std::string text = JsonText(body);
  const std::string url = WideToUtf8(GetAppSettings().apiHost) + "/api/v3/user/mobilelogin";
  CURL* curl = curl_easy_init();
  GrowingBuffer reply;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // curl keeps this pointer and does not copy the text, so text has to live until
  // curl_easy_perform has returned. The header list is under the same rule and is freed only
  // afterwards.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectToGrowingBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  ApplyTrustSettings(curl);
  // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
  // failed transfer the code goes on to parse whatever arrived.
  EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  Json::Value parsed;
  std::istringstream(std::string(reply.data, reply.size)) >> parsed;
  return parsed["data"];
}

// A page's wkaction call with a string value, quoted for script.
std::wstring Call(const char* category, const char* action, const std::string& value) {
  // A JSON array is also a valid script array, so the writer does all the quoting, even for a
  // value that is itself JSON text. Call("registerlogin", "closewnd", "") becomes
  // wkaction.apply(null, ["registerlogin","closewnd",""]).
  Json::Value args(Json::arrayValue);
  args.append(category);
  args.append(action);
  args.append(value);
  return L"wkaction.apply(null, " + Utf8ToWide(JsonText(args)) + L")";
}

// The file in which the recording browser notes each address. It stays empty until the first suite
// is set up and then serves as the mark that the browser is installed.
fs::path g_browserRecord;

// A page of the web site, which gets the bridge.
std::string Page(const std::string& path) { return Server().baseAddress() + path; }

// Each test gets its own main window and starts signed out. TearDown checks that no web window and
// no registered view outlives the test, so a test has to close, in its callbacks, whatever it
// opens.
class SignIn : public ::testing::Test {
 protected:
  // Addresses go to a browser that notes them, before anything in the process looks one up.
  static void SetUpTestSuite() {
    // Paths inherits this function, so it runs once for each of the two suites. The second run
    // must not replace the record or install the browser again.
    if (!g_browserRecord.empty()) return;
    g_browserRecord = NewFolder("browser") / "opened";
    InstallRecordingBrowser(g_browserRecord);
  }
  void SetUp() override {
    wnd = std::make_unique<CMainWnd>();
    ASSERT_NE(wnd->Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE), nullptr);
    wnd->CenterWindow();
    ASSERT_FALSE(g_userInfo.signedIn);
  }
  void TearDown() override {
    // OpenSignInWindow gives the open window of a kind or null, so this loop proves that every
    // nested window has gone before its parent is destroyed.
    for (SignInWindow kind : {SignInWindow::kLogin, SignInWindow::kQQ, SignInWindow::kWeChat, SignInWindow::kBindPhone})
      EXPECT_EQ(wnd->OpenSignInWindow(kind), nullptr);
    // The window goes first, while the object that handles its messages still exists; only then is
    // the object freed.
    DestroyWindow(*wnd);
    wnd.reset();
    // The signed-in user is a global, so it would carry over and fail the ASSERT_FALSE in the next
    // SetUp.
    g_userInfo = UserInfo{};
    EXPECT_TRUE(webViewRegistry.empty());
  }

  // Asks the main window for its open window of each kind and compares handles. When none matches
  // it gives "?", so a failed EXPECT_STREQ still prints something readable.
  const char* KindOf(HWND web) const {
    const auto is = [&](SignInWindow kind) {
      CWebLoginWnd* open = wnd->OpenSignInWindow(kind);
      return open && *open == web;
    };
    if (is(SignInWindow::kLogin)) return "login";
    if (is(SignInWindow::kQQ)) return "qq";
    if (is(SignInWindow::kWeChat)) return "wechat";
    if (is(SignInWindow::kBindPhone)) return "bind";
    return "?";
  }

  // The page of a web window reports ready; then the action runs in it.
  static std::shared_ptr<HeadlessWebView> Ready(HWND web) {
    std::shared_ptr<HeadlessWebView> view = ViewOf(web);
    EXPECT_NE(view, nullptr);
    if (view) view->RaiseDocumentReady();
    return view;
  }
  bool SignedInTitleBar() const {
    // All four controls are checked, so a title bar that has switched only halfway counts as not
    // signed in.
    return uitest::IsVisible(*wnd, L"userhead") && uitest::IsVisible(*wnd, L"nickname") &&
           !uitest::IsVisible(*wnd, L"loginbtn") && !uitest::IsVisible(*wnd, L"loginicobtn");
  }

  // As a member declared before wnd it is built before SetUp creates the main window, and it is
  // destroyed after wnd.
  SignedOutScope signedOut;
  std::unique_ptr<CMainWnd> wnd;
};

// The callback has to be registered before the click, because the click returns only after the
// modal window has closed. The flag ran proves that the callback was entered; without it, a window
// that never opened would skip all the checks inside and still pass.
TEST_F(SignIn, LoginWindowShowsItsPageWhenReadyAndClosesWithItsButton) {
  bool ran = false;
  uitest::OnNextModal([&](HWND web) {
    ran = true;
    EXPECT_STREQ(KindOf(web), "login");
    EXPECT_FALSE(IsWindowEnabled(*wnd)) << "the main window takes no input meanwhile";
    RECT main, client, rect;
    POINT origin{0, 0};
    GetClientRect(*wnd, &client);
    ClientToScreen(*wnd, &origin);
    GetWindowRect(web, &rect);
    EXPECT_EQ(rect.Width(), 322);
    EXPECT_EQ(rect.Height(), 471);
    // Centred over the main window's client area, not over its outer frame. With a client area of
    // 1000 by 600 at origin 0,0 the window would stand at (1000 - 322) / 2 = 339 and (600 - 471) /
    // 2 = 64, as the division drops the half.
    EXPECT_EQ(rect.left, origin.x + (client.Width() - 322) / 2);
    EXPECT_EQ(rect.top, origin.y + (client.Height() - 471) / 2);
    GetWindowRect(*wnd, &main);
    EXPECT_TRUE(GetWindowLongPtr(web, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    std::shared_ptr<HeadlessWebView> view = ViewOf(web);
    ASSERT_NE(view, nullptr);
    // Both loads are already noted before the page reports ready: first the blank page, then the
    // login page.
    EXPECT_EQ(view->Loads(), (std::vector<std::wstring>{BlankPageUrl(), LoginPageUrl()}));
    // In the window of 322 by 471 the view leaves one pixel free at the left, right and bottom,
    // and 30 at the top for the title strip.
    EXPECT_EQ(view->Rect().left, 1);
    EXPECT_EQ(view->Rect().top, 30);
    EXPECT_EQ(view->Rect().right, 321);
    EXPECT_EQ(view->Rect().bottom, 470);
    EXPECT_EQ(view->Title(), L"RegisterLoginWnd");
    EXPECT_FALSE(view->IsShown());
    EXPECT_TRUE(uitest::IsVisible(web, L"loading"));
    const RECT loading = uitest::GetRect(web, L"loading");
    // Half the window's width is 161 and half its height, rounded down, is 235. Less 30 for half
    // the control that gives 131 across; down, the strip's 30 is added again, which gives 235.
    EXPECT_EQ(loading.left, 161 - 30);
    EXPECT_EQ(loading.top, 30 + 235 - 30) << "centred by its padding below the title strip";

    // The view stays hidden behind the loading sign until this report, so the two swap their
    // visibility here.
    view->RaiseDocumentReady();
    EXPECT_TRUE(view->IsShown());
    EXPECT_FALSE(uitest::IsVisible(web, L"loading"));
    view->RaiseTitle(L"登录 - PelornOCR");
    EXPECT_EQ(view->Title(), L"登录 - PelornOCR");
    EXPECT_TRUE(uitest::Click(web, L"closebtn"));
  });
  ASSERT_TRUE(uitest::Click(*wnd, L"loginbtn"));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(IsWindowEnabled(*wnd));
  EXPECT_FALSE(g_userInfo.signedIn);
}

// A failed load hides both the page and the loading sign and shows a text with a retry button.
// Retrying goes back to the loading state, and only the next ready report shows the page.
TEST_F(SignIn, APageThatCannotLoadSaysSoInTheWindowAndRetries) {
  bool ran = false;
  uitest::OnNextModal([&](HWND web) {
    ran = true;
    std::shared_ptr<HeadlessWebView> view = ViewOf(web);
    ASSERT_NE(view, nullptr);
    view->RaiseLoadFailed();
    EXPECT_FALSE(view->IsShown());
    EXPECT_FALSE(uitest::IsVisible(web, L"loading"));
    EXPECT_EQ(uitest::GetText(web, L"webloadfailtext"), L"页面加载失败，请检查网络后重试");
    EXPECT_TRUE(uitest::IsVisible(web, L"webloadfailtext"));
    EXPECT_EQ(uitest::GetText(web, L"webretrybtn"), L"重试");
    // Counted before the click, so that the check below proves one retry makes exactly one further
    // load, of the login page itself and not of the blank page first.
    const std::size_t loads = view->Loads().size();
    EXPECT_TRUE(uitest::Click(web, L"webretrybtn"));
    ASSERT_EQ(view->Loads().size(), loads + 1);
    EXPECT_EQ(view->Loads().back(), LoginPageUrl());
    EXPECT_FALSE(uitest::IsVisible(web, L"webretrybtn"));
    EXPECT_TRUE(uitest::IsVisible(web, L"loading")) << "until the page is there";
    view->RaiseDocumentReady();
    EXPECT_TRUE(view->IsShown());
    EXPECT_FALSE(uitest::IsVisible(web, L"loading"));
    EXPECT_FALSE(uitest::IsVisible(web, L"webloadfailtext"));
    EXPECT_TRUE(uitest::Click(web, L"closebtn"));
  });
  ASSERT_TRUE(uitest::Click(*wnd, L"loginbtn"));
  EXPECT_TRUE(ran);
}

// Every row of the bridge, called from the login page: its answer, whether the login window goes,
// and what it leaves behind.
TEST_F(SignIn, EveryBridgeCallFromTheLoginPage) {
  const std::string profile = JsonText(DemoProfile());
  // The last three fields are the state to find afterwards: whether the web window has gone,
  // whether a user is signed in, and the remember setting, which most rows leave at true.
  struct Row {
    std::wstring script;
    std::wstring answer;
    bool closes;
    bool signsIn;
    bool remember = true;
  };
  // The answers follow a pattern: a known category with an unknown action gives -2, and so does an
  // action spelt in another case; an unknown category gives -3; one argument or four give an empty
  // text; an accepted call gives 0. A moblielogin whose value is missing, cut off or without a
  // usable profile is still answered with 0 and closes the window, but signs nobody in.
  const std::vector<Row> rows = {
      {L"wkaction('app', 'productname')", g_productName, false, false},
      {L"wkaction('app', 'ver')", g_productVersion, false, false},
      {L"wkaction('app', 'channel')", g_channel, false, false},
      {L"wkaction('app', 'moblielogin')", L"-2", false, false},
      {L"wkaction('account', 'closewnd')", L"-3", false, false},
      {L"wkaction('registerlogin', 'CloseWnd')", L"-2", false, false},
      {L"wkaction('thirdlogin', 'closewnd')", L"-2", false, false},
      {L"wkaction('registerlogin')", L"", false, false},
      {L"wkaction('registerlogin', 'closewnd', 'a', 'b')", L"", false, false},
      {L"wkaction('registerlogin', 'closewnd')", L"0", true, false},
      {L"wkaction('registerlogin', 'moblielogin')", L"0", true, false},
      {Call("registerlogin", "moblielogin", "{\"sp\": \"1.0\", \"userid\": 5"), L"0", true, false},
      {Call("registerlogin", "moblielogin", "{\"sp\": \"2.0\"}"), L"0", true, false},
      {Call("registerlogin", "autologinchk", "0"), L"0", false, false, false},
      {Call("registerlogin", "autologinchk", "true"), L"0", false, false, false},
      {Call("registerlogin", "autologinchk", "1"), L"0", false, false, true},
      {Call("registerlogin", "bindcellphoneclosewnd", ""), L"0", false, false},
      // Signs in, but closes the QQ window, which is not open.
      {Call("thirdlogin", "qqlogin", profile), L"0", false, true},
      {Call("registerlogin", "moblielogin", profile), L"0", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(WideToUtf8(row.script));
    // The rows share one main window, so each one starts from a cleared user.
    g_userInfo = UserInfo{};
    // The check box's row starts from the other value.
    wnd->SignInRules().SetRemember(row.script.find(L"autologinchk") == std::wstring::npos || !row.remember);
    bool ran = false;
    uitest::OnNextModal([&](HWND web) {
      ran = true;
      std::shared_ptr<HeadlessWebView> view = Ready(web);
      EXPECT_EQ(view->RunScript(row.script), row.answer);
      // The answer comes back before the window closes, because the effect is delivered later by
      // the message loop. A row that keeps its window waits out the full 300 ms, which is what
      // shows that it stays.
      uitest::WaitUntil([&] { return !IsWindow(web); }, 300ms);
      EXPECT_EQ(!IsWindow(web), row.closes);
      // A window that is still open must be closed here, or OpenLoginWindow would not return and
      // the next row would never start.
      if (IsWindow(web)) uitest::Click(web, L"closebtn");
    });
    wnd->OpenLoginWindow();
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_userInfo.signedIn, row.signsIn);
    EXPECT_EQ(SignedInTitleBar(), row.signsIn);
    EXPECT_EQ(wnd->SignInRules().Remember(), row.remember);
    // Clearing g_userInfo leaves the controls alone, so the title bar is put back separately;
    // otherwise the row after a sign-in would find it still showing a user.
    wnd->UpdateSignInArea(false, L"");
  }
}

// A path through the windows: in each window that opens, in turn, its kind and what its page
// does (a bridge call, or the close button when the script is empty).
struct Step {
  // One of the names that KindOf gives.
  const char* kind;
  std::wstring script;
};

// Adds a walker that drives a whole chain of web windows from one list and keeps their views for
// later checks.
class Paths : public SignIn {
 protected:

  // Queues one callback for each step and then opens the login window. The windows use the
  // callbacks in the order in which they were queued, and OpenLoginWindow returns only when the
  // chain has ended, so the locals captured by reference are still alive in every callback.
  void Walk(const std::vector<Step>& steps) {
    std::size_t done = 0;
    for (const Step& step : steps) {
      uitest::OnNextModal([&, step](HWND web) {
        ++done;
        EXPECT_STREQ(KindOf(web), step.kind) << "step " << done;
        std::shared_ptr<HeadlessWebView> view = Ready(web);
        // Keeping the view here lets the tests read its loads and its place after the window has
        // gone.
        seen.push_back(view);
        if (step.script.empty()) {
          EXPECT_TRUE(uitest::Click(web, L"closebtn"));
          EXPECT_FALSE(view->IsShown()) << "the close button hides the page first";
        } else if (view->RunScript(step.script) != L"0") {
          // A refused call would leave the window open and the walk stuck, so the window is
          // destroyed to let the test end with a failure.
          ADD_FAILURE() << "step " << done << " was refused";
          DestroyWindow(web);
        }
      });
    }
    wnd->OpenLoginWindow();
    // Fewer windows than steps means that the path ended early, which no check inside the
    // callbacks could notice.
    EXPECT_EQ(done, steps.size());
  }
  // In order of opening. A second Walk in the same test adds to the list and does not clear it.
  std::vector<std::shared_ptr<HeadlessWebView>> seen;
};

// Follows the values from window to window: the address given by the login page is what the QQ
// window loads, and the user id given by the QQ page ends up in the bind-phone address.
TEST_F(Paths, QQThenBindPhoneThenSignedIn) {
  const std::wstring qqPage = Utf8ToWide(Server().baseAddress()) + L"/index/account/qqlogin/pro/ocr/ver/1/channel/2";
  Walk({{"login", Call("registerlogin", "qqloginshow", WideToUtf8(qqPage))},
        {"qq", Call("registerlogin", "bindcellphoneshowqq", "u/1?x=..")},
        {"bind", Call("registerlogin", "bindcellphone", JsonText(DemoProfile()))}});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1]->Loads().back(), qqPage);
  // The QQ view has another frame than the login view: 650 by 392 pixels, starting at 10,38.
  EXPECT_EQ(seen[1]->Rect().left, 10);
  EXPECT_EQ(seen[1]->Rect().top, 38);
  EXPECT_EQ(seen[1]->Rect().right, 660);
  EXPECT_EQ(seen[1]->Rect().bottom, 430);
  // Slash, question mark, equals sign and both dots are percent-encoded, so the id can neither
  // start a query nor step up a folder with "..".
  EXPECT_EQ(seen[2]->Loads().back(), BindPhonePageUrl() + L"u%2F1%3Fx%3D%2E%2E") << "the user id stays one path segment";
  EXPECT_EQ(wnd->SignInRules().BindPhoneUrl(), seen[2]->Loads().back());
  EXPECT_TRUE(g_userInfo.signedIn);
  EXPECT_TRUE(SignedInTitleBar());
}

TEST_F(Paths, WeChatThenBindPhoneClosedLeavesTheUserSignedOut) {
  Walk({{"login", Call("registerlogin", "wechatloginshow", Page("/wx"))},
        {"wechat", Call("registerlogin", "bindcellphoneshowwx", "77")},
        {"bind", Call("registerlogin", "bindcellphoneclosewnd", "")}});
  // With at() a walk that ended early throws and fails the test, where plain indexing would read
  // past the end.
  EXPECT_EQ(seen.at(1)->Loads().back(), Utf8ToWide(Page("/wx")));
  EXPECT_EQ(seen.at(2)->Loads().back(), BindPhonePageUrl() + L"77");
  EXPECT_FALSE(g_userInfo.signedIn);
}

// Leaving by the close button and leaving by the page's own call have the same effect, for both
// kinds of window: the login window opens again. That is why a login step stands between all the
// others; the last one closes the login window for good.
TEST_F(Paths, LeavingQQOrWeChatBringsTheLoginWindowBack) {
  Walk({{"login", Call("registerlogin", "qqloginshow", Page("/qq"))},
        {"qq", L""},
        {"login", Call("registerlogin", "qqloginshow", Page("/qq"))},
        {"qq", Call("thirdlogin", "qqclosewnd", "")},
        {"login", Call("registerlogin", "wechatloginshow", Page("/wx"))},
        {"wechat", L""},
        {"login", Call("registerlogin", "wechatloginshow", Page("/wx"))},
        {"wechat", Call("thirdlogin", "wechatclosewnd", "")},
        {"login", Call("registerlogin", "closewnd", "")}});
  EXPECT_FALSE(g_userInfo.signedIn);
}

TEST_F(Paths, QQAndWeChatSignIn) {
  const std::string profile = JsonText(DemoProfile());
  Walk({{"login", Call("registerlogin", "qqloginshow", Page("/qq"))},
        {"qq", Call("thirdlogin", "qqlogin", profile)}});
  EXPECT_TRUE(g_userInfo.signedIn);
  // Without this the second sign-in would pass on the user left by the first.
  g_userInfo = UserInfo{};
  Walk({{"login", Call("registerlogin", "wechatloginshow", Page("/wx"))},
        {"wechat", Call("thirdlogin", "wechatlogin", profile)}});
  EXPECT_TRUE(g_userInfo.signedIn);
}

// Unlike leaving QQ or WeChat, closing this window does not bring the login window back. Walk
// would show it if it did, because a further window would have no step left to close it.
TEST_F(Paths, BindPhoneCloseButtonReturnsToTheMainWindow) {
  Walk({{"login", Call("registerlogin", "qqloginshow", Page("/qq"))},
        {"qq", Call("registerlogin", "bindcellphoneshowqq", "5")},
        {"bind", L""}});
  EXPECT_FALSE(g_userInfo.signedIn);
  EXPECT_TRUE(IsWindowEnabled(*wnd));
}

TEST_F(SignIn, RememberOffThenSignInSavesNothing) {
  const std::string profile = JsonText(DemoProfile());
  uitest::OnNextModal([&](HWND web) {
    std::shared_ptr<HeadlessWebView> view = Ready(web);
    // The box is unticked and the sign-in made from the same page, so the setting must already
    // hold when the profile arrives.
    EXPECT_EQ(view->RunScript(Call("registerlogin", "autologinchk", "0")), L"0");
    EXPECT_EQ(view->RunScript(Call("registerlogin", "moblielogin", profile)), L"0");
  });
  wnd->OpenLoginWindow();
  EXPECT_TRUE(g_userInfo.signedIn);
  EXPECT_FALSE(fs::exists(WideToUtf8(g_credentialPath)));

  // Both halves use the same main window, whose rules still hold the unticked box, so it is set
  // again by hand before the second sign-in.
  wnd->SignInRules().SetRemember(true);
  g_userInfo = UserInfo{};
  uitest::OnNextModal([&](HWND web) { Ready(web)->RunScript(Call("registerlogin", "moblielogin", profile)); });
  wnd->OpenLoginWindow();
  EXPECT_TRUE(g_userInfo.signedIn);
  EXPECT_TRUE(fs::exists(WideToUtf8(g_credentialPath))) << "remembered by default";
}

// A listening socket on loopback that counts who connects, where a hostile region would lead.
class Trap {
 public:
  // The port is left at zero, so the system picks a free one, and getsockname writes the chosen
  // number back into address. The steps are chained with ||, so none runs after one has failed.
  Trap() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no trap socket";
    m_port = ntohs(address.sin_port);
  }
  ~Trap() { close(m_fd); }
  int port() const { return m_port; }
  // A listening socket becomes readable when a connection is waiting. Nothing here accepts one, so
  // a visit stays visible however late this is asked, and the zero timeout keeps the call from
  // blocking.
  bool Visited() const {
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// A profile with a value that cannot be used signs nobody in and saves nothing, and the user is
// told; the cloud password goes to no other host.
TEST_F(SignIn, AProfileWithAHostileValueIsRefusedWhole) {
  Trap trap;
  const Json::Value good = DemoProfile();
  // The region is shaped to turn an address round. If it were put in front of a host name, the
  // part before "@" would read as a user name and the slash would end the host, leaving the trap's
  // port as the place to connect to.
  const std::pair<const char*, std::string> hostile[] = {
      {"hwregion", "x@127.0.0.1:" + std::to_string(trap.port()) + "/"},
      {"avatar", "file:///etc/passwd"},
      {"userid", "../../x"},
  };
  for (const auto& [key, value] : hostile) {
    // Only one field differs from the good profile, so a refusal can only come from that field.
    Json::Value profile = good;
    profile[key] = value;
    std::wstring said;
    uitest::OnNextModal([&, profile](HWND web) {
      // Registered inside the web window's callback and before the script runs, because the
      // message box is the next modal window that the call leads to.
      uitest::OnNextModal([&](HWND dlg) {
        said = uitest::GetText(dlg, L"msgtext");
        uitest::Click(dlg, L"msgconfirmbtn");
      });
      // The bridge still answers 0: the page learns only that the call was taken, and the refusal
      // reaches the user through the message box.
      EXPECT_EQ(Ready(web)->RunScript(Call("registerlogin", "moblielogin", JsonText(profile))), L"0");
    });
    wnd->OpenLoginWindow();
    EXPECT_EQ(said, L"账号信息有误，未能登录，请稍后重试") << key;
    EXPECT_FALSE(g_userInfo.signedIn) << key;
    EXPECT_FALSE(SignedInTitleBar()) << key;
    EXPECT_FALSE(fs::exists(WideToUtf8(g_credentialPath))) << key;
  }
  // Nor does the cloud client itself build a host from such a region.
  OcrSignIn(L"ocr-user", L"cloud-secret", L"domain", Utf8ToWide(hostile[0].second));
  EXPECT_EQ(g_ocrClient.token_failure(), FailureReason::kCredentialsRefused);
  // Checked once at the end, so it covers every profile above as well as the direct call.
  EXPECT_FALSE(trap.Visited());
}

// The test holds the view by its own pointer, so the page can go on calling after its window has
// been destroyed. Neither a call already on its way nor a later one may open a window or sign
// anybody in.
TEST_F(SignIn, CallsFromAViewWhoseWindowIsGoneDoNothing) {
  std::shared_ptr<HeadlessWebView> kept;
  uitest::OnNextModal([&](HWND web) {
    kept = Ready(web);
    // Handed over, but the window goes before the loop delivers it.
    EXPECT_EQ(kept->RunScript(Call("registerlogin", "qqloginshow", Page("/qq"))), L"0");
    DestroyWindow(web);
  });
  wnd->OpenLoginWindow();
  ASSERT_NE(kept, nullptr);
  // The condition is never true, so this just keeps the message loop running for 200 ms and gives
  // a late delivery the chance to show itself.
  uitest::WaitUntil([] { return false; }, 200ms);
  EXPECT_EQ(wnd->OpenSignInWindow(SignInWindow::kQQ), nullptr);
  EXPECT_EQ(kept->RunScript(L"wkaction('app', 'ver')"), L"undefined");
  EXPECT_EQ(kept->RunScript(Call("registerlogin", "moblielogin", JsonText(DemoProfile()))), L"undefined");
  // Posts straight to the message handler, past wkaction, with an array of the same form that Call
  // builds.
  kept->RunScript(L"window.webkit.messageHandlers.pelornBridge.postMessage('[\"registerlogin\",\"qqloginshow\",\"x\"]')");
  uitest::WaitUntil([] { return false; }, 200ms);
  EXPECT_FALSE(g_userInfo.signedIn);
  EXPECT_EQ(wnd->OpenSignInWindow(SignInWindow::kQQ), nullptr);
}

TEST_F(SignIn, NewWindowRequestsGoToTheBrowserTheViewOrNowhere) {
  // Other tests may have written to the record, so only what is added after this size is compared.
  const std::size_t before = ReadFileBytes(g_browserRecord).size();
  uitest::OnNextModal([&](HWND web) {
    std::shared_ptr<HeadlessWebView> view = Ready(web);
    // With an empty or "_blank" target, http and https addresses go to the browser, whatever the
    // case of the scheme, and keep their spelling. The file and javascript addresses are dropped,
    // and the target "wontOpen" opens nothing even for an https address.
    view->RequestNewWindow(L"", L"http://plain.example/a", true);
    view->RequestNewWindow(L"_blank", L"https://secure.example/b", true);
    view->RequestNewWindow(L"_blank", L"HTTPS://UPPER.example/c", true);
    view->RequestNewWindow(L"_blank", L"file:///etc/passwd", true);
    view->RequestNewWindow(L"", L"javascript:alert(1)", true);
    view->RequestNewWindow(L"wontOpen", L"https://never.example/", true);
    // Without the user's click nothing reaches the browser.
    view->RequestNewWindow(L"_blank", L"https://unasked.example/", false);
    view->RequestNewWindow(L"", L"https://unasked.example/", false);
    const std::size_t loads = view->Loads().size();
    // A request aimed at the view itself is loaded there even without a click, and one with any
    // other name, clicked here, is loaded there too.
    view->RequestNewWindow(L"_self", L"https://localhost/self", false);
    view->RequestNewWindow(L"side", L"https://localhost/named", true);
    EXPECT_EQ(std::vector<std::wstring>(view->Loads().begin() + loads, view->Loads().end()),
              (std::vector<std::wstring>{L"https://localhost/self", L"https://localhost/named"}));
    uitest::Click(web, L"closebtn");
  });
  wnd->OpenLoginWindow();
  auto opened = [&] {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(g_browserRecord).substr(before));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Separate launches may write in any order, so the lines are sorted. Bytes are compared, which
    // puts the capital H first and "http:" before "https".
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  uitest::WaitUntil([&] { return opened().size() >= 3; }, 5s);
  // Three lines are enough to end the wait above; this further half second gives an unwanted
  // fourth one time to appear.
  uitest::WaitUntil([] { return false; }, 500ms);
  EXPECT_EQ(opened(), (std::vector<std::string>{"HTTPS://UPPER.example/c", "http://plain.example/a",
                                                "https://secure.example/b"}));
}

// CanRecognise itself opens the login window and waits for it, then gives false because the window
// was closed without a sign-in. The icon button leads to the same window.
TEST_F(SignIn, StartingRecognitionSignedOutOpensTheLoginWindow) {
  int logins = 0;
  uitest::OnNextModal([&](HWND web) {
    logins += std::string(KindOf(web)) == "login";
    uitest::Click(web, L"closebtn");
  });
  EXPECT_FALSE(wnd->CanRecognise());
  EXPECT_EQ(logins, 1);
  uitest::OnNextModal([&](HWND web) {
    logins += std::string(KindOf(web)) == "login";
    uitest::Click(web, L"closebtn");
  });
  ASSERT_TRUE(uitest::Click(*wnd, L"loginicobtn"));
  EXPECT_EQ(logins, 2);
}

TEST_F(SignIn, QuittingInsideAWebWindowEndsEveryLoop) {
  uitest::OnNextModal([](HWND web) {
    Ready(web);
    // Posted while the login window's own loop runs. That loop has to end and pass the quit on, or
    // OpenLoginWindow would not return and the outer MessageLoop would never give back 7.
    PostQuitMessage(7);
  });
  wnd->OpenLoginWindow();
  EXPECT_EQ(MessageLoop(), 7);
}

TEST_F(SignIn, AccountPopUpShowsTheUserAndSignsOut) {
  Json::Value profile = DemoProfile();
  // An empty nickname forces the fallback to the mobile number, in the title bar as well as in the
  // pop-up.
  profile["nickname"] = "";
  uitest::OnNextModal([&](HWND web) { Ready(web)->RunScript(Call("registerlogin", "moblielogin", JsonText(profile))); });
  wnd->OpenLoginWindow();
  ASSERT_TRUE(g_userInfo.signedIn);
  ASSERT_TRUE(fs::exists(WideToUtf8(g_credentialPath)));
  const std::wstring mobile = Utf8ToWide(profile["mobile"].asString());
  EXPECT_EQ(uitest::GetText(*wnd, L"nickname"), mobile);

  CUserCenterInfoWnd* popUp = wnd->UserCenter();
  ASSERT_NE(popUp, nullptr);
  // The pop-up already exists after the sign-in but stays hidden until the user's picture or name
  // is clicked.
  EXPECT_FALSE(IsWindowVisible(*popUp));
  ASSERT_TRUE(uitest::Click(*wnd, L"userheadbtn"));
  ASSERT_TRUE(IsWindowVisible(*popUp));
  // In the main window's client coordinates, turned into screen coordinates for the comparison
  // with the pop-up's place.
  POINT anchor{746, 81};
  ClientToScreen(*wnd, &anchor);
  RECT at;
  GetWindowRect(*popUp, &at);
  EXPECT_EQ(at.left, anchor.x);
  EXPECT_EQ(at.top, anchor.y);
  EXPECT_EQ(at.Width(), 260);
  EXPECT_EQ(uitest::GetText(*popUp, L"nickname"), mobile) << "the mobile stands in for an empty nickname";
  EXPECT_EQ(uitest::FindControl(*popUp, L"userhead")->GetBkImage(), g_avatarPath);
  EXPECT_EQ(uitest::GetText(*popUp, L"mobile"), L"手机号  " + MaskedMobile(mobile));

  // Losing the focus hides it; the nickname opens it as well.
  SetFocus(*wnd);
  EXPECT_FALSE(IsWindowVisible(*popUp));
  ASSERT_TRUE(uitest::Click(*wnd, L"nickname"));
  ASSERT_TRUE(IsWindowVisible(*popUp));
  ASSERT_TRUE(uitest::Click(*popUp, L"logoutbtn"));
  EXPECT_FALSE(IsWindowVisible(*popUp)) << "signing out closes the pop-up";
  EXPECT_FALSE(g_userInfo.signedIn);
  EXPECT_TRUE(g_userInfo.userid.empty());
  EXPECT_TRUE(g_userInfo.token.empty());
  EXPECT_FALSE(fs::exists(WideToUtf8(g_credentialPath)));
  EXPECT_TRUE(fs::exists(WideToUtf8(g_avatarPath))) << "the avatar file stays";
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"loginbtn"));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"loginicobtn"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"userhead"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"nickname"));

  // Signing out again with no saved sign-in left is harmless.
  ::ShowWindow(*popUp, SW_SHOW);
  ASSERT_TRUE(uitest::Click(*popUp, L"logoutbtn"));
  EXPECT_FALSE(g_userInfo.signedIn);
}

}  // namespace
