#pragma once
// The web view on WebKitGTK: a WebKitWebView placed in a kit window. The bridge script is a user
// script injected at document start into the top-level page only; its actions arrive as script
// messages, checked against the page's secret, the bridge table and the page's origin before they
// reach the client. Every page gets a new secret, so a page the view has left is not heard.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/web/web_view.h"

class WebKitPageView : public WebView, public std::enable_shared_from_this<WebKitPageView> {
 public:
  WebKitPageView(const WebViewOptions& options, WebViewEvents events);
  ~WebKitPageView() override;

  bool Place(HWND window, const RECT& rc) override;
  void Load(const std::wstring& url) override;
  void Show(bool show) override;
  bool IsShown() const override;
  std::wstring Url() const override;
  void DetachBridge() override;

 private:
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
                              gpointer self);
  static void OnTitle(GObject* view, GParamSpec* spec, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void OnScriptMessage(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self);
  void RequestNewWindow(WebKitNavigationAction* action);
  void InstallBridgeScript();
  void DeliverLater(const ScriptCall& call);
  void Later(std::function<void(WebKitPageView&)> work);

  WebViewOptions m_options;
  std::string m_bridgeOrigin;
  WebKitUserContentManager* m_content = nullptr;
  GtkWidget* m_view = nullptr;
  GtkWidget* m_frame = nullptr;  // what the window holds
  HWND m_window = nullptr;
  RECT m_rect{};
  std::optional<std::string> m_nextUrl;  // asked for, not yet started
  bool m_shown = false;
  bool m_failed = false;
  bool m_detached = false;
  // Hosts whose certificate the CA file vouched for; each is accepted once.
  std::set<std::string> m_trustedHosts;
  // The secret in the script the next page gets, and those the current page may hold: the one
  // installed when its load started and any installed since (its load may have met either).
  std::string m_installedSecret;
  std::vector<std::string> m_pageSecrets;
  // A trusted click of the page is being dispatched; whether it has opened a window already.
  bool m_clickOpen = false;
  bool m_clickUsed = false;
};
