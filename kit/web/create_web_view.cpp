/*
 * Chooses the headless or the WebKit view, after reducing the bridge origin to OriginOf's form,
 * because HeadlessWebView compares origins as plain strings.
 */
#include "kit/ui/backend.h"
#include "kit/web/headless_web_view.h"
#include "kit/web/webkit_page_view.h"
#include "kit/win/encoding.h"

std::shared_ptr<WebView> CreateWebView(const WebViewOptions& options, WebViewEvents events) {
  WebViewOptions normalised = options;
  normalised.bridgeOrigin = Utf8ToWide(OriginOf(WideToUtf8(options.bridgeOrigin)));
  if (IsHeadlessUI()) return std::make_shared<HeadlessWebView>(normalised, std::move(events));
  return std::make_shared<WebKitPageView>(normalised, std::move(events));
}
