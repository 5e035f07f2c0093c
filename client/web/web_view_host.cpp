/*
 * Creates the embedded view of a sign-in window and routes what its page does. Page events name
 * only the view, so the handlers find its window in webViewRegistry and send it the ready or
 * failed message. Script calls become actions for the one handler that all views share. A view
 * without a live registered window gets neither messages nor actions.
 */
#include "client/web/web_view_host.h"

#include "client/app/settings.h"
#include "client/web/new_window_rule.h"
#include "client/web/web_view_registry.h"
#include "kit/ui/messages.h"
#include "kit/win/encoding.h"
#include "kit/win/spawn.h"

namespace {

// Empty until set; script calls are dropped as long as it is.
SignInActionHandler g_actionHandler;

void OnDocumentReady(WebView& view) {
  for (const WebViewRegistryEntry& entry : webViewRegistry) {
    if (entry.webView.get() != &view || !IsWindow(entry.owner)) continue;
    SendMessage(entry.owner, UM_WEB_DOCUMENT_READY);
    view.Show(true);
  }
}

void OnLoadFailed(WebView& view) {
  // Hidden before the window is told, because the failure panel stands in the same area.
  view.Show(false);
  for (const WebViewRegistryEntry& entry : webViewRegistry)
    if (entry.webView.get() == &view && IsWindow(entry.owner)) SendMessage(entry.owner, UM_WEB_LOAD_FAILED);
}

// A shell failure is ignored, as a page cannot do anything about it.
void OnNewWindow(WebView& view, const std::wstring& target, const std::wstring& url, bool userClick) {
  switch (PlaceForNewWindow(target, url, userClick)) {
    case NewWindowPlace::SystemBrowser: OpenWithDefaultApp(url); break;
    case NewWindowPlace::SameView: view.Load(url); break;
    case NewWindowPlace::Nowhere: break;
  }
}

// A view whose window is gone has nothing left to act on.
void OnScriptAction(WebView& view, const ScriptCall& call) {
  if (!LiveOwnerOf(view) || !g_actionHandler) return;
  if (const std::optional<SignInAction> action = SignInActionOf(call)) g_actionHandler(*action, Utf8ToWide(call.value));
}

}  // namespace

void SetSignInActionHandler(SignInActionHandler handler) { g_actionHandler = std::move(handler); }

bool WebViewHost::Create(int x, int y, int width, int height, HWND parent) {
  const AppSettings& settings = GetAppSettings();
  WebViewEvents events{
      .documentReady = OnDocumentReady,
      .loadFailed = OnLoadFailed,
      .titleChanged = [](WebView& view, const std::wstring& title) { view.SetTitle(title); },
      .newWindow = OnNewWindow,
      .scriptAction = OnScriptAction,
  };
  std::shared_ptr<WebView> view = CreateWebView(
      {.bridgeOrigin = settings.webSiteHost, .bridge = SignInBridgeTable(), .caFile = settings.caFile}, std::move(events));
  // Place takes edges, not sizes: x 1 and width 398 give a right edge of 399. webView is set only
  // after this succeeds, so a failed Create leaves the host as it was.
  if (!view->Place(parent, {x, y, x + width, y + height})) return false;
  webView = std::move(view);
  return true;
}
