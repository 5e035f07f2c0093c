#pragma once
// An embedded web page in a kit window: WebKitGTK on a desktop, a stand-in headless. The view sits
// in its window's client area and stays hidden until shown. Pages from the bridge origin get the
// script function of the bridge table (script_bridge.h); their actions come back as events.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "kit/ui/types.h"
#include "kit/web/script_bridge.h"

class WebView;

// What a page raises, each with the view it happened in.
struct WebViewEvents {
  // The page has finished loading.
  std::function<void(WebView& view)> documentReady;
  // The page could not be loaded (no connection, an untrusted certificate, an error answer); the
  // engine shows no error page of its own, the window says it in its words.
  std::function<void(WebView& view)> loadFailed;
  std::function<void(WebView& view, const std::wstring& title)> titleChanged;
  // The page asks for a new window (window.open or a link with a target); no view is made for it.
  // userClick: asked for while a click of the user on the bridge origin's own top-level page was
  // dispatched, and the first such request of that click.
  std::function<void(WebView& view, const std::wstring& target, const std::wstring& url, bool userClick)> newWindow;
  // An action of the bridge table, called by the top-level page of the bridge origin that the
  // view shows (never a frame inside it, nor a page it has left); on the interface thread, after
  // the page's call has returned.
  std::function<void(WebView& view, const ScriptCall& call)> scriptAction;
};

struct WebViewOptions {
  // Scheme, host and port of the pages that get the bridge, e.g. "https://example.com".
  std::wstring bridgeOrigin;
  BridgeTable bridge;
  // A CA file trusted for the pages besides the system's trust store; empty: the store alone.
  std::wstring caFile;
};

class WebView {
 public:
  virtual ~WebView() = default;
  // Puts the view, hidden, into the window's client area at rc. False when it cannot be made.
  virtual bool Place(HWND window, const RECT& rc) = 0;
  virtual void Load(const std::wstring& url) = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsShown() const = 0;
  // The address of the page shown (or being loaded).
  virtual std::wstring Url() const = 0;
  // The view's own title, as the client names it.
  void SetTitle(const std::wstring& title) { m_title = title; }
  const std::wstring& Title() const { return m_title; }
  // From now on the page's bridge calls answer undefined and its actions are dropped.
  virtual void DetachBridge() = 0;

 protected:
  explicit WebView(WebViewEvents events) : m_events(std::move(events)) {}
  WebViewEvents m_events;

 private:
  std::wstring m_title;
};

// The view for the toolkit's backend: WebKitGTK, or the headless stand-in (headless_web_view.h).
std::shared_ptr<WebView> CreateWebView(const WebViewOptions& options, WebViewEvents events);

// scheme://host[:port] of an address as pages see it (lower case, default port left out); empty
// when the address has no host.
std::string OriginOf(const std::string& url);
