// The sign-in pages in a real WebKitGTK view with a stand-in for the client's wkaction: the
// calls the client relies on arrive with what they must carry.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "tests/services/world/world_server.h"
#include "tests/support/xvfb.h"

namespace {

using Call = std::array<std::string, 3>;  // category, action, value ("" when absent)

// Records every wkaction call, as the client's bridge would receive it, and answers "0".
constexpr char kBridgeStandIn[] = R"(
window.wkaction = function (category, action, value) {
  window.webkit.messageHandlers.wk.postMessage(
      JSON.stringify([category, action, value === undefined ? "" : value]));
  return "0";
};)";

// Drives one page from the test's own thread. Messages and load events arrive only while RunUntil
// turns the GLib main loop, so m_loaded and m_calls need no lock. The signal handlers hold a raw
// pointer to this object, so it has to stay where it was built.
class PageDriver {
 public:
  explicit PageDriver(bool withBridge) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-received::wk", G_CALLBACK(OnMessage), this);
    webkit_user_content_manager_register_script_message_handler(manager, "wk");
    if (withBridge) {
      // Injected at document start, before the page's own scripts run, so that their test for
      // window.wkaction already finds the function.
      WebKitUserScript* script =
          webkit_user_script_new(kBridgeStandIn, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(manager, script);
      // The manager keeps its own reference to the script, and the view does the same for the
      // manager, so both local references are dropped here.
      webkit_user_script_unref(script);
    }
    m_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
    g_object_unref(manager);
    // An offscreen window needs no window manager, but GTK still needs a display, which is why the
    // suite starts one.
    m_window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(m_window), 320, 440);
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    gtk_widget_show_all(m_window);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  }
  // Destroying the window destroys the view it contains, so m_view is not released separately.
  ~PageDriver() { gtk_widget_destroy(m_window); }

  bool Load(const std::string& url) {
    // Reset before the request, or a second Load would return at once on the first one's finish.
    // True means that loading has ended, not that the server answered 200.
    m_loaded = false;
    webkit_web_view_load_uri(m_view, url.c_str());
    return RunUntil([this] { return m_loaded; });
  }

  // The script's result as text.
  std::string Eval(const std::string& script) {
    // Lives on the stack and is filled by the callback while RunUntil below turns the loop. The
    // result is always text: a JavaScript boolean comes back as "true" or "false".
    struct Pending {
      bool done = false;
      std::string text;
    } pending;
    webkit_web_view_evaluate_javascript(
        m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* pending = static_cast<Pending*>(data);
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          // There is no value when the script throws. The text then stays empty, but done is still
          // set, so the wait ends at once and not at the deadline.
          if (value) {
            char* text = jsc_value_to_string(value);
            pending->text = text;
            g_free(text);
            g_object_unref(value);
          }
          pending->done = true;
        },
        &pending);
    RunUntil([&pending] { return pending.done; });
    return pending.text;
  }

  // Waits for a call of action; the call, or nothing after 20 seconds.
  std::optional<Call> WaitFor(const std::string& action) {
    std::optional<Call> found;
    RunUntil([&] {
      // Searches the whole record, so a call that came in before WaitFor also counts. Without a
      // break, the latest match wins when an action was sent more than once.
      for (const Call& call : m_calls) {
        if (call[1] == action) found = call;
      }
      return found.has_value();
    });
    return found;
  }

  const std::vector<Call>& calls() const { return m_calls; }

 private:
  // Tests the condition before the first iteration, so something already done costs no wait. It is
  // asked again after the loop, which may have ended by the deadline, so done must be repeatable.
  static bool RunUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A ticking source wakes the blocking iteration, so the deadline is seen.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
    }
    // Left in place, the timer would go on firing in the default context, and each further wait
    // would add another.
    g_source_remove(tick);
    return done();
  }
  static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    Json::Value call;
    Json::Reader().parse(text, call);
    g_free(text);
    static_cast<PageDriver*>(self)->m_calls.push_back(
        {call[0].asString(), call[1].asString(), call[2].asString()});
  }
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<PageDriver*>(self)->m_loaded = true;
  }

  GtkWidget* m_window = nullptr;
  WebKitWebView* m_view = nullptr;
  bool m_loaded = false;
  std::vector<Call> m_calls;
};

// Pastes the value between single quotes unescaped, so it must not contain a quote or a backslash.
// The closing semicolon lets several results be joined into one script.
std::string Fill(const std::string& id, const std::string& value) {
  return "document.getElementById('" + id + "').value = '" + value + "';";
}

void ExpectProfile(const std::string& text, const std::string& mobile) {
  Json::Value profile = ParseObject(text);
  EXPECT_EQ(profile["sp"].asString(), "1.0") << text;
  EXPECT_EQ(profile["mobile"].asString(), mobile);
  EXPECT_EQ(profile["token"].asString().size(), 64u);
  EXPECT_FALSE(profile["hwpassword"].asString().empty());
}

// Registered during static initialisation, before the tests run. gtest takes ownership of the
// object and sets it up ahead of SetUpTestSuite, so gtk_init_check comes after it.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class WebPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  }
  // gtest builds a new fixture for each test, so accounts bound in one test are unknown in the
  // next.
  WorldServer world;
  const std::string ver = "/pro/ocr/ver/1.0.3.2/channel/10001";
};

}  // namespace

TEST_F(WebPages, MobileSignInHandsTheProfileToTheClient) {
  Json::Value demo = ParseObject(ReadFileBytes(world.data() / "demo-account.json"));
  PageDriver page(true);
  ASSERT_TRUE(page.Load(world.base() + "/index/account/login" + ver));
  EXPECT_EQ(page.Eval("document.getElementById('bridge-note').hidden"), "true");

  // The box starts out checked, so one click clears it and must report "0".
  page.Eval("var box = document.getElementById('remember'); box.click();");
  ASSERT_TRUE(page.WaitFor("autologinchk"));
  EXPECT_EQ(page.calls().back(), (Call{"registerlogin", "autologinchk", "0"}));

  page.Eval(Fill("mobile", demo["mobile"].asString()) +
            Fill("password", demo["password"].asString()) +
            "document.getElementById('submit').click();");
  std::optional<Call> login = page.WaitFor("moblielogin");
  ASSERT_TRUE(login);
  EXPECT_EQ((*login)[0], "registerlogin");
  ExpectProfile((*login)[2], demo["mobile"].asString());
  // The box's state is handed over again right before the profile.
  ASSERT_GE(page.calls().size(), 3u);
  EXPECT_EQ(page.calls()[page.calls().size() - 2], (Call{"registerlogin", "autologinchk", "0"}));

  page.Eval("document.getElementById('qq-login').click();");
  std::optional<Call> qq = page.WaitFor("qqloginshow");
  ASSERT_TRUE(qq);
  // The page does not go there itself: it hands the client the full address, with version and
  // channel kept.
  EXPECT_EQ((*qq)[2], world.base() + "/index/account/qqlogin" + ver);
  page.Eval("document.getElementById('wechat-login').click();");
  std::optional<Call> wechat = page.WaitFor("wechatloginshow");
  ASSERT_TRUE(wechat);
  EXPECT_EQ((*wechat)[2], world.base() + "/index/account/wechatlogin" + ver);
}

TEST_F(WebPages, QqSignInGoesThroughBindingOnce) {
  PageDriver qq(true);
  ASSERT_TRUE(qq.Load(world.base() + "/index/account/qqlogin" + ver));
  // Used twice with the same account: the first time it is unknown and leads to binding, the
  // second time it signs straight in.
  const std::string signIn = Fill("openid", "10086123") + Fill("password", "qq-secret") +
                             "document.getElementById('submit').click();";
  qq.Eval(signIn);
  std::optional<Call> bind = qq.WaitFor("bindcellphoneshowqq");
  ASSERT_TRUE(bind);
  EXPECT_EQ((*bind)[0], "registerlogin");
  // Checked with ASSERT because this value becomes the last part of the binding page's address.
  ASSERT_EQ((*bind)[2].size(), 32u);

  PageDriver phone(true);
  ASSERT_TRUE(phone.Load(world.base() + "/index/account/bindphone" + ver + "/uid/" + (*bind)[2]));
  phone.Eval(Fill("mobile", "13312345678") + Fill("password", "phone-secret") +
             "document.getElementById('submit').click();");
  std::optional<Call> bound = phone.WaitFor("bindcellphone");
  ASSERT_TRUE(bound);
  ExpectProfile((*bound)[2], "13312345678");

  // A new driver starts with an empty record, so the qqlogin found below can only come from this
  // second sign-in.
  PageDriver again(true);
  ASSERT_TRUE(again.Load(world.base() + "/index/account/qqlogin" + ver));
  again.Eval(signIn);
  std::optional<Call> login = again.WaitFor("qqlogin");
  ASSERT_TRUE(login);
  // A completed sign-in goes out under "thirdlogin", while the request to bind a phone went out
  // under "registerlogin".
  EXPECT_EQ((*login)[0], "thirdlogin");
  ExpectProfile((*login)[2], "13312345678");

  again.Eval("document.getElementById('cancel').click();");
  EXPECT_TRUE(again.WaitFor("qqclosewnd"));
}

TEST_F(WebPages, WeChatPageClosesAndReportsErrors) {
  PageDriver page(true);
  ASSERT_TRUE(page.Load(world.base() + "/index/account/wechatlogin" + ver));
  page.Eval(Fill("openid", "9wrong") + Fill("password", "secret-1") +
            "document.getElementById('submit').click();");
  // An Eval that fails returns an empty string too, so this also fails if the element is missing.
  EXPECT_NE(page.Eval("document.getElementById('message').textContent"), "");
  page.Eval("document.getElementById('cancel').click();");
  std::optional<Call> close = page.WaitFor("wechatclosewnd");
  ASSERT_TRUE(close);
  EXPECT_EQ((*close)[0], "thirdlogin");
}

TEST_F(WebPages, WithoutTheClientThePagesSaySo) {
  PageDriver page(false);
  ASSERT_TRUE(page.Load(world.base() + "/index/account/login" + ver));
  // The counterpart of the "true" in the first test: without the injected function the note is
  // shown.
  EXPECT_EQ(page.Eval("document.getElementById('bridge-note').hidden"), "false");
  EXPECT_TRUE(page.calls().empty());
}
