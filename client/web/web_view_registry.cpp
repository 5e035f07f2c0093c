/*
 * Ties each registered view to its window; lookups compare the view's address, not its name.
 */
#include "client/web/web_view_registry.h"

#include <algorithm>

#include "kit/ui/messages.h"

std::vector<WebViewRegistryEntry> webViewRegistry;

HWND LiveOwnerOf(const WebView& view) {
  for (const WebViewRegistryEntry& entry : webViewRegistry)
    if (entry.webView.get() == &view && IsWindow(entry.owner)) return entry.owner;
  return nullptr;
}

// Erasing gives up the entry's share in the view; a view without an entry changes nothing.
void UnregisterWebView(const WebView& view) {
  const auto entry = std::ranges::find_if(webViewRegistry, [&](const WebViewRegistryEntry& e) { return e.webView.get() == &view; });
  if (entry != webViewRegistry.end()) webViewRegistry.erase(entry);
}
