#include "kit/web/webkit_page_view.h"

#include <memory>

#include "kit/ui/window.h"
#include "kit/web/ca_trust.h"
#include "kit/web/sized_frame.h"
#include "kit/win/encoding.h"

namespace {

std::string HostOf(const std::string& url) {
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
  return uri && g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
}

}  // namespace

WebKitPageView::WebKitPageView(const WebViewOptions& options, WebViewEvents events)
    : WebView(std::move(events)), m_options(options), m_bridgeOrigin(WideToUtf8(options.bridgeOrigin)) {
  m_content = webkit_user_content_manager_new();
  if (!m_bridgeOrigin.empty()) {
    webkit_user_content_manager_register_script_message_handler(m_content, kBridgeChannel);
    g_signal_connect(m_content, (std::string("script-message-received::") + kBridgeChannel).c_str(),
                     G_CALLBACK(OnScriptMessage), this);
    InstallBridgeScript();
  }
  m_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", m_content, nullptr));
  g_object_ref_sink(m_view);
  m_frame = NewSizedFrame(m_view);
  g_object_ref_sink(m_frame);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(m_view));
  // window.open always reaches the new-window rule, which decides by the click behind it; the
  // rule never opens a view.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // A page brought back from the cache would still hold the secret of its first visit.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this);
  g_signal_connect(m_view, "notify::title", G_CALLBACK(OnTitle), this);
  g_signal_connect(m_view, "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
}

WebKitPageView::~WebKitPageView() {
  g_signal_handlers_disconnect_by_data(m_view, this);
  g_signal_handlers_disconnect_by_data(m_content, this);
  if (gtk_widget_get_parent(m_frame)) RemoveForeignWidget(m_frame);
  g_object_unref(m_frame);
  g_object_unref(m_view);
  g_object_unref(m_content);
}

bool WebKitPageView::Place(HWND window, const RECT& rc) {
  if (!PlaceForeignWidget(window, m_frame, rc, false)) return false;
  m_window = window;
  m_rect = rc;
  m_shown = false;
  return true;
}

// Loads asked for in one go (the blank page, then the real one) start only the last: WebKit,
// left to cancel a navigation it has just begun for the next, now and then never sends the next
// one's request, and the page never comes.
void WebKitPageView::Load(const std::wstring& url) {
  const bool scheduled = m_nextUrl.has_value();
  m_nextUrl = WideToUtf8(url);
  if (scheduled) return;
  Later([](WebKitPageView& view) {
    const std::string next = std::move(*view.m_nextUrl);
    view.m_nextUrl.reset();
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view.m_view), next.c_str());
  });
}

void WebKitPageView::Show(bool show) {
  if (!m_window || !PlaceForeignWidget(m_window, m_frame, m_rect, show)) return;
  m_shown = show;
}

bool WebKitPageView::IsShown() const { return m_shown; }

std::wstring WebKitPageView::Url() const {
  const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(m_view));
  return uri ? Utf8ToWide(uri) : L"";
}

// The script every later page gets, with a secret of its own.
void WebKitPageView::InstallBridgeScript() {
  m_installedSecret = NewBridgeSecret();
  m_pageSecrets.push_back(m_installedSecret);
  webkit_user_content_manager_remove_all_scripts(m_content);
  WebKitUserScript* script = webkit_user_script_new(
      BridgeScript(m_options.bridge, m_bridgeOrigin, m_installedSecret).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(m_content, script);
  webkit_user_script_unref(script);
}

void WebKitPageView::DetachBridge() {
  if (m_detached || m_bridgeOrigin.empty()) return;
  m_detached = true;
  webkit_user_content_manager_remove_all_scripts(m_content);
  webkit_user_content_manager_unregister_script_message_handler(m_content, kBridgeChannel);
  const std::string script = DetachScript(m_options.bridge);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(m_view), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// A load that failed (a cancelled blank page included) is not ready, though WebKit still ends it;
// nor is an error answer of the server.
void WebKitPageView::OnLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    view->m_failed = false;
    // From here on the page being left is not heard: the next one holds a newer secret.
    view->m_pageSecrets = {view->m_installedSecret};
    view->m_clickOpen = false;
  }
  if (event != WEBKIT_LOAD_FINISHED || view->m_failed) return;
  WebKitWebResource* page = webkit_web_view_get_main_resource(webView);
  WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr;
  if (response && webkit_uri_response_get_status_code(response) >= 400) {
    view->m_failed = true;
    view->Later([](WebKitPageView& failed) {
      if (failed.m_events.loadFailed) failed.m_events.loadFailed(failed);
    });
  } else if (view->m_events.documentReady) {
    view->m_events.documentReady(*view);
  }
}

// Cancelled loads (one replaced by the next) are no failure; the others are told, and WebKit's
// own English error page is never shown.
gboolean WebKitPageView::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  view->m_failed = true;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return FALSE;
  view->Later([](WebKitPageView& failed) {
    if (failed.m_events.loadFailed) failed.m_events.loadFailed(failed);
  });
  return TRUE;
}

// A certificate of the configured CA is accepted for its host, once, and the page loaded again.
gboolean WebKitPageView::OnTlsErrors(WebKitWebView* webView, gchar* uri, GTlsCertificate* certificate,
                                     GTlsCertificateFlags, gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  view->m_failed = true;
  const std::string host = HostOf(uri);
  if (host.empty() || view->m_trustedHosts.contains(host) ||
      !IsVouchedByCaFile(certificate, uri, WideToUtf8(view->m_options.caFile)))
    return FALSE;
  view->m_trustedHosts.insert(host);
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(webView), certificate, host.c_str());
  webkit_web_view_load_uri(webView, uri);
  return TRUE;
}

void WebKitPageView::OnTitle(GObject* webView, GParamSpec*, gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(webView));
  if (view->m_events.titleChanged) view->m_events.titleChanged(*view, Utf8ToWide(title ? title : ""));
}

// WebKit tells whether a user gesture lies behind the request, but not in which frame; the
// page's own click report does, and each click may open one window.
void WebKitPageView::RequestNewWindow(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const gchar* target = webkit_navigation_action_get_frame_name(action);
  const bool userClick = m_clickOpen && !m_clickUsed && webkit_navigation_action_is_user_gesture(action);
  if (userClick) m_clickUsed = true;
  if (m_events.newWindow)
    m_events.newWindow(*this, Utf8ToWide(target ? target : ""), Utf8ToWide(uri ? uri : ""), userClick);
}

// window.open: no view is ever made; the client decides where the address goes.
GtkWidget* WebKitPageView::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  static_cast<WebKitPageView*>(self)->RequestNewWindow(action);
  return nullptr;
}

// A link with a target asks for a new window before any view would be made. Before a navigation
// goes ahead the next page's script gets its new secret, so that the page has it from its start.
gboolean WebKitPageView::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !view->m_bridgeOrigin.empty() && !view->m_detached)
    view->InstallBridgeScript();
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  webkit_policy_decision_ignore(decision);
  view->RequestNewWindow(action);
  return TRUE;
}

// Only the top-level page the view shows, on the bridge origin, may hand over actions, and only
// those of the table: frames inside it and pages it has left do not hold its secret.
void WebKitPageView::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* view = static_cast<WebKitPageView*>(self);
  if (view->m_detached || OriginOf(WideToUtf8(view->Url())) != view->m_bridgeOrigin) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const std::optional<BridgeMessage> message = ParseBridgeMessage(view->m_options.bridge, view->m_pageSecrets, text);
  g_free(text);
  if (!message) return;
  switch (message->kind) {
    case BridgeMessage::Kind::Call: view->DeliverLater(message->call); break;
    case BridgeMessage::Kind::ClickStart:
      view->m_clickOpen = true;
      view->m_clickUsed = false;
      break;
    case BridgeMessage::Kind::ClickEnd: view->m_clickOpen = false; break;
  }
}

// Actions may open windows with loops of their own; run inside WebKit's message dispatch, such a
// loop would hold back every later message of the same web process, so they run from the loop.
void WebKitPageView::DeliverLater(const ScriptCall& call) {
  Later([call](WebKitPageView& view) {
    if (!view.m_detached && view.m_events.scriptAction) view.m_events.scriptAction(view, call);
  });
}

// Runs work from the main loop, if the view is still there by then.
void WebKitPageView::Later(std::function<void(WebKitPageView&)> work) {
  struct Pending {
    std::weak_ptr<WebKitPageView> view;
    std::function<void(WebKitPageView&)> work;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        if (std::shared_ptr<WebKitPageView> view = pending->view.lock()) pending->work(*view);
        return G_SOURCE_REMOVE;
      },
      new Pending{weak_from_this(), std::move(work)}, [](gpointer data) { delete static_cast<Pending*>(data); });
}
