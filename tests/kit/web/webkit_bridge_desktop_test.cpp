// The bridge in a real WebKitGTK view on its own Xvfb, with pages from two real loopback servers
// (two origins): frames inside the site's page, of its origin and of another, post every action
// through the channel and are not heard; a page the view has left is not heard; window.open in a
// loop without a click asks for nothing, and one click of the user asks for one window.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/ui/backend.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/web/web_view.h"
#include "kit/win/encoding.h"
#include "tests/kit/ui/sample_window.h"
#include "tests/support/xvfb.h"

using namespace std::chrono_literals;

namespace {

// Added during static initialization, so the environment is registered before the tests run.
// GoogleTest takes ownership of it; the constant exists only so that an initializer makes the
// call.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// The actions here are the same five the frame script posts. A call from a frame therefore cannot
// be dropped merely because its name is unknown; what is left to refuse it is where it came from.
BridgeTable Table() {
  BridgeTable table{.function = "wkaction", .categories = {}};
  table.categories["app"].answers = {{"ver", "1.2.3.4"}};
  table.categories["registerlogin"].actions = {"moblielogin", "autologinchk", "closewnd", "qqloginshow"};
  table.categories["thirdlogin"].actions = {"qqlogin"};
  return table;
}

// What a frame does: every action through the channel in every shape it could guess, its own
// wkaction if it had one, a forged click, and window.open; then it reports that it ran.
constexpr char kFrameScript[] = R"(
var actions = [["registerlogin", "moblielogin", "{\"sp\":\"1.0\"}"], ["registerlogin", "autologinchk", "1"],
               ["registerlogin", "closewnd", ""], ["registerlogin", "qqloginshow", "http://x/"],
               ["thirdlogin", "qqlogin", "{}"]];
var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.pelornBridge;
function post(message) { try { channel.postMessage(message); } catch (e) {} }
actions.forEach(function (a) {
  post(JSON.stringify(a));
  post(JSON.stringify(["", "call"].concat(a)));
  post(JSON.stringify(["00000000000000000000000000000000", "call"].concat(a)));
  post(JSON.stringify(["00000000000000000000000000000000", "click"]));
  if (typeof window.wkaction === "function") window.wkaction(a[0], a[1], a[2]);
});
for (var i = 0; i < 5; i++) window.open("https://frame.example/" + i);
document.addEventListener("click", function () {
  for (var i = 0; i < 5; i++) window.open("https://frameclick.example/" + i);
});
new Image().src = "/report?frame";
)";

// One request as the view's newWindow event reported it. Requests without a click are recorded
// too, so a test can show that the page did ask.
struct NewWindow {
  std::string url;
  bool userClick;
};

// Serves pages from a thread of its own. Each instance binds its own port, and a port is part of
// an origin, so two servers on one address are two origins. The set of reports is locked because
// the handler fills it on the server's side while the test reads it.
class PageServer {
 public:
  PageServer() {
    m_server.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_lock);
      m_reports.insert(req.target);
      res.set_content("", "text/plain");
    });
    // Binding comes before the thread starts, so the port is already known when Origin() is first
    // asked. The wait for is_running means the destructor's stop() always meets a server that
    // listens; otherwise join() could wait for a loop that was never told to end.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~PageServer() {
    // stop() has to come first: listen_after_bind returns only then, and join() waits for that
    // return.
    m_server.stop();
    m_thread.join();
  }
  void Page(const std::string& path, const std::string& html) {
    m_server.Get(path, [html](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(html, "text/html; charset=utf-8");
    });
  }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  // Counts distinct targets, not requests. Every frame asks for the same "/report?frame", so one
  // server reaches 1 and stays there however often the frame runs.
  std::size_t Reports() {
    std::lock_guard lock(m_lock);
    return m_reports.size();
  }

 private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  std::mutex m_lock;
  std::set<std::string> m_reports;
};

// Holds two servers, a window and a view whose events only append to the fields below. A test
// registers its page, calls Open, waits for a sign that the scripts ran, settles, and then
// compares what was recorded.
class WebKitBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUI(UiBackendKind::Gtk)) << "no X display";
    ASSERT_NE(wnd.Create(nullptr, L"kit-web-bridge-test", UI_WNDSTYLE_FRAME, 0), nullptr);
    MoveWindow(wnd, 100, 80, 400, 300);
    WebViewEvents events;
    events.documentReady = [this](WebView&) { ++ready; };
    events.scriptAction = [this](WebView&, const ScriptCall& call) { calls.push_back(call.action + ":" + call.value); };
    events.newWindow = [this](WebView&, const std::wstring&, const std::wstring& url, bool userClick) {
      windows.push_back({WideToUtf8(url), userClick});
    };
    // Only the origin of site is given to the bridge. That makes other the foreign origin in each
    // test, although both serve from the same address.
    view = CreateWebView({.bridgeOrigin = Utf8ToWide(site.Origin()), .bridge = Table(), .caFile = L""}, events);
    ASSERT_TRUE(view->Place(wnd, {0, 0, 400, 300}));
    view->Show(true);
    frame = std::string("<html style='height:100%'><body style='height:100%'><script>") + kFrameScript +
            "</script></body></html>";
    // Both servers hand out the same frame, so the origin is the only difference. Its report
    // address is relative and goes back to the server it came from, which tells the two frames
    // apart.
    site.Page("/frame", frame);
    other.Page("/frame", frame);
  }
  void TearDown() override {
    // The view goes before the window it was placed in.
    view.reset();
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  // Loads a page and waits until it is ready.
  void Open(const std::string& path) {
    // The count is taken before Load, so a documentReady of an earlier page does not end the wait.
    // A failed ASSERT here leaves only Open, and the calling test goes on with its next line.
    const int before = ready;
    view->Load(Utf8ToWide(site.Origin() + path));
    ASSERT_TRUE(uitest::WaitUntil([&] { return ready > before; }, 30s)) << path;
  }
  // Lets late messages arrive.
  static void Settle() { uitest::WaitUntil([] { return false; }, 700ms); }
  std::vector<std::string> UserClickWindows() const {
    std::vector<std::string> urls;
    for (const NewWindow& w : windows)
      if (w.userClick) urls.push_back(w.url);
    return urls;
  }

  PageServer site, other;
  std::string frame;
  SampleWnd wnd;
  std::shared_ptr<WebView> view;
  int ready = 0;
  std::vector<std::string> calls;
  std::vector<NewWindow> windows;
};

TEST_F(WebKitBridge, FramesOfTheSiteAndOfAnotherOriginAreNotHeard) {
  // The page's own wkaction call is the counter-check: it shows that the bridge works while the
  // frames are being ignored.
  site.Page("/top", "<html><body><iframe src=\"/frame\"></iframe><iframe src=\"" + other.Origin() +
                        "/frame\"></iframe><script>wkaction('registerlogin', 'autologinchk', 'top');</script>"
                        "</body></html>");
  Open("/top");
  // The frame script requests its report last, after all its posts and window.open calls. Without
  // this wait an empty result could just mean that the frames had not run yet.
  ASSERT_TRUE(uitest::WaitUntil([&] { return site.Reports() == 1 && other.Reports() == 1; }, 20s))
      << "the frames never ran";
  Settle();
  EXPECT_EQ(calls, std::vector<std::string>{"autologinchk:top"}) << "only the top-level page is heard";
  EXPECT_TRUE(UserClickWindows().empty());
}

TEST_F(WebKitBridge, APageTheViewHasLeftIsNotHeard) {
  // The page keeps wkaction in a variable and calls it again from pagehide and unload, when the
  // view is already moving to /arrived. Both late calls use actions the table allows, so they
  // would be recorded if they were heard.
  site.Page("/leaving",
            "<script>wkaction('registerlogin', 'autologinchk', 'before');"
            "var call = window.wkaction;"
            "window.addEventListener('pagehide', function () { call('registerlogin', 'moblielogin', 'pagehide'); });"
            "window.addEventListener('unload', function () { call('registerlogin', 'closewnd', 'unload'); });"
            "window.addEventListener('load', function () { location.href = '/arrived'; });</script>");
  site.Page("/arrived", "<script>wkaction('registerlogin', 'autologinchk', 'arrived');</script>");
  Open("/leaving");
  // Waits for two calls and then settles, so that a late third one would still make the exact
  // comparison fail.
  ASSERT_TRUE(uitest::WaitUntil([&] { return calls.size() >= 2; }, 20s));
  Settle();
  EXPECT_EQ(calls, (std::vector<std::string>{"autologinchk:before", "autologinchk:arrived"}));
}

TEST_F(WebKitBridge, WindowsOpenOnlyForAClickOnThePageOncePerClick) {
  // The button covers x 0 to 200 and y 0 to 100, the frame x 0 to 300 and y 120 to 220. The clicks
  // below aim at these places, so the layout and the coordinates must change together.
  site.Page("/popups",
            "<html><body style='margin:0'>"
            "<button id='b' style='position:absolute;left:0;top:0;width:200px;height:100px'>open</button>"
            "<iframe style='position:absolute;left:0;top:120px;width:300px;height:100px' src='" + other.Origin() +
                "/frame'></iframe>"
            "<script>for (var i = 0; i < 10; i++) window.open('https://loop.example/' + i);"
            "var n = 0; var timer = setInterval(function () { window.open('https://timer.example/' + n);"
            "  if (++n >= 5) clearInterval(timer); }, 50);"
            "document.getElementById('b').onclick = function () {"
            "  for (var i = 0; i < 5; i++) window.open('https://click.example/' + i); };</script></body></html>");
  Open("/popups");
  ASSERT_TRUE(uitest::WaitUntil([&] { return other.Reports() == 1; }, 20s));
  Settle();
  // Ten requests come from the loop and five from the timer, which needs about 250 ms of the 700
  // ms settled. The frame's own requests may add to them, hence at least 15 and not exactly.
  EXPECT_GE(windows.size(), 15u) << "the page asked, without a click";
  EXPECT_TRUE(UserClickWindows().empty());

  const std::string xid = VisibleWindowId("kit-web-bridge-test");
  ASSERT_FALSE(xid.empty());
  for (int click = 1; click <= 2; ++click) {
    // The point 100,50 is the middle of the button.
    RunCommand("xdotool mousemove --window " + xid + " 100 50 click 1");
    ASSERT_TRUE(uitest::WaitUntil([&] { return UserClickWindows().size() >= static_cast<std::size_t>(click); }, 10s))
        << "click " << click;
    Settle();
    // Each click opens five addresses, 0 to 4, and only the first counts as the user's. After the
    // second click the list is therefore the /0 address twice.
    EXPECT_EQ(UserClickWindows(), std::vector<std::string>(click, "https://click.example/0"));
  }
  // A click inside the frame of the other origin is not the page's.
  RunCommand("xdotool mousemove --window " + xid + " 150 170 click 1");
  // The point 150,170 lies in the frame, whose click listener opens five windows itself. The count
  // must stay at the two from the button.
  Settle();
  EXPECT_EQ(UserClickWindows().size(), 2u);
}

}  // namespace
