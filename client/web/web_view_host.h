#pragma once
// The embedded page of one sign-in window: its view, made with the sign-in bridge for pages of the
// web site, and what the view's page events do.
#include <functional>
#include <memory>
#include <string>

#include "client/web/sign_in_bridge.h"
#include "kit/ui/types.h"
#include "kit/web/web_view.h"

// Private message to a web window: its page has finished loading (wParam, lParam 0).
constexpr UINT UM_WEB_DOCUMENT_READY = 2126;
// Sent to the view's window when its page could not be loaded.
constexpr UINT UM_WEB_LOAD_FAILED = 2127;

// Who performs the bridge's actions (the main window); the value as the page passed it.
using SignInActionHandler = std::function<void(SignInAction action, const std::wstring& value)>;
void SetSignInActionHandler(SignInActionHandler handler);

struct WebViewHost {
  std::shared_ptr<WebView> webView;  // none until created
  std::wstring name;

  // Makes the view, hidden, at that rectangle of the parent's client area. False when it cannot.
  bool Create(int x, int y, int width, int height, HWND parent);
};
