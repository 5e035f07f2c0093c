#pragma once
// Every open web window's view with the window that owns it, in registration order, so that page
// events and the script bridge find their window. Interface thread only.
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/types.h"
#include "kit/web/web_view.h"

struct WebViewRegistryEntry {
  HWND owner = nullptr;
  std::shared_ptr<WebView> webView;
  std::wstring name;
};

extern std::vector<WebViewRegistryEntry> webViewRegistry;

// The owner of the first entry of view whose owner window still exists; nullptr when none.
HWND LiveOwnerOf(const WebView& view);
// Removes the first entry of view.
void UnregisterWebView(const WebView& view);
