/*
 * Plays a web page with a bare JavaScriptCore context. Every Load records the address and has
 * StartPage build a new context with its own secret, message channel and, on the bridge origin,
 * the bridge script. What that script posts goes through Forward to the main loop, is checked by
 * ParseBridgeMessage and ends in the client's scriptAction. The Raise methods call the client's
 * events directly.
 */
#include "kit/web/headless_web_view.h"

#include <glib.h>

#include "kit/win/encoding.h"

namespace {

// A forwarded message on its way to the interface thread's loop.
struct PendingMessage {
  // Weak, because the view may be gone by the time the loop gets to the message, which is then
  // dropped.
  std::weak_ptr<HeadlessWebView> view;
  std::string message;
};

std::string JsString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

HeadlessWebView::HeadlessWebView(const WebViewOptions& options, WebViewEvents events)
    : WebView(std::move(events)), m_options(options) {
  // With no load yet the address is empty, so this first page has no bridge, but RunScript already
  // has a context to work in.
  StartPage();
}

HeadlessWebView::~HeadlessWebView() {
  if (m_page) g_object_unref(m_page);
}

bool HeadlessWebView::Place(HWND window, const RECT& rc) {
  m_window = window;
  m_rect = rc;
  m_shown = false;
  return true;
}

void HeadlessWebView::Load(const std::wstring& url) {
  m_loads.push_back(url);
  // StartPage takes the address from Url(), the last entry, so the push has to come first.
  StartPage();
}

std::wstring HeadlessWebView::Url() const { return m_loads.empty() ? L"" : m_loads.back(); }

void HeadlessWebView::DetachBridge() {
  // The flag drops messages still queued and keeps the bridge out of later pages; the script
  // silences the page that is already there.
  m_detached = true;
  RunScript(Utf8ToWide(DetachScript(m_options.bridge)));
}

void HeadlessWebView::RaiseDocumentReady() {
  if (m_events.documentReady) m_events.documentReady(*this);
}

void HeadlessWebView::RaiseLoadFailed() {
  if (m_events.loadFailed) m_events.loadFailed(*this);
}

void HeadlessWebView::RaiseTitle(const std::wstring& title) {
  if (m_events.titleChanged) m_events.titleChanged(*this, title);
}

void HeadlessWebView::RequestNewWindow(const std::wstring& target, const std::wstring& url, bool userClick) {
  if (m_events.newWindow) m_events.newWindow(*this, target, url, userClick);
}

std::wstring HeadlessWebView::RunScript(const std::wstring& script) {
  const std::string source = WideToUtf8(script);
  JSCValue* value = jsc_context_evaluate(m_page, source.c_str(), static_cast<gssize>(source.size()));
  std::wstring result;
  if (JSCException* exception = jsc_context_get_exception(m_page)) {
    result = L"exception: " + Utf8ToWide(jsc_exception_get_message(exception));
    // An exception stays on the context until cleared, and the next RunScript would report it
    // again.
    jsc_context_clear_exception(m_page);
  } else if (!value || jsc_value_is_undefined(value)) {
    result = L"undefined";
  } else {
    gchar* text = jsc_value_to_string(value);
    result = Utf8ToWide(text);
    g_free(text);
  }
  if (value) g_object_unref(value);
  return result;
}

// A fresh page: a window object with its address and the message channel, then the bridge script
// when the page lies on the bridge origin.
void HeadlessWebView::StartPage() {
  if (m_page) g_object_unref(m_page);
  m_page = jsc_context_new();
  const std::string url = WideToUtf8(Url());
  const std::string origin = OriginOf(url);
  // Messages still queued from the previous page carry the old secret and so fail the check in
  // Forward.
  m_secret = NewBridgeSecret();
  RunScript(Utf8ToWide("globalThis.window = globalThis;\nwindow.top = window;\n"
                       "window.location = { href: " + JsString(url) + ", origin: " + JsString(origin.empty() ? "null" : origin) + " };\n"
                       "window.webkit = { messageHandlers: { " + kBridgeChannel + ": {} } };\n"));
  // The function holds a bare pointer to the view and does not own it; Forward turns it into a
  // weak one before anything waits in the loop.
  JSCValue* post = jsc_value_new_function(m_page, "postMessage", G_CALLBACK(&HeadlessWebView::Forward), this, nullptr,
                                          G_TYPE_NONE, 1, G_TYPE_STRING);
  const std::string channelPath = std::string("window.webkit.messageHandlers.") + kBridgeChannel;
  JSCValue* channel = jsc_context_evaluate(m_page, channelPath.c_str(), -1);
  // Must precede the bridge script, which binds postMessage as soon as it runs.
  jsc_value_object_set_property(channel, "postMessage", post);
  g_object_unref(channel);
  g_object_unref(post);
  const std::string bridgeOrigin = WideToUtf8(m_options.bridgeOrigin);
  if (!m_detached && !origin.empty() && origin == bridgeOrigin)
    RunScript(Utf8ToWide(BridgeScript(m_options.bridge, bridgeOrigin, m_secret)));
}

// Like WebKitGTK's script messages: delivered from the loop once the page's call has returned.
void HeadlessWebView::Forward(const char* message, gpointer self) {
  auto* pending = new PendingMessage{static_cast<HeadlessWebView*>(self)->weak_from_this(), message ? message : ""};
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<PendingMessage*>(data);
        std::shared_ptr<HeadlessWebView> view = pending->view.lock();
        // Checked at delivery, not at posting, since the view may have been detached or sent to
        // another origin in between.
        if (view && !view->m_detached && OriginOf(WideToUtf8(view->Url())) == WideToUtf8(view->m_options.bridgeOrigin)) {
          const auto message = ParseBridgeMessage(view->m_options.bridge, {view->m_secret}, pending->message);
          if (message && message->kind == BridgeMessage::Kind::Call && view->m_events.scriptAction)
            view->m_events.scriptAction(*view, message->call);
        }
        // Removing the source also runs the destroy callback below, which frees the pending
        // message.
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<PendingMessage*>(data); });
}
