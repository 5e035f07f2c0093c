#pragma once
// The web view without a display, for tests: it loads nothing, records what it was asked to load,
// and lets the test raise what a page would (document ready, a title, a request for a new window)
// and run script in the page. Pages of the bridge origin get the same generated bridge script as
// under WebKitGTK, run by JavaScriptCore, and their actions reach the client the same way: after
// the call has returned, from the interface thread's loop.
#include <jsc/jsc.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/web/web_view.h"

class HeadlessWebView : public WebView, public std::enable_shared_from_this<HeadlessWebView> {
 public:
  HeadlessWebView(const WebViewOptions& options, WebViewEvents events);
  ~HeadlessWebView() override;

  bool Place(HWND window, const RECT& rc) override;
  void Load(const std::wstring& url) override;
  void Show(bool show) override { m_shown = show; }
  bool IsShown() const override { return m_shown; }
  std::wstring Url() const override;
  void DetachBridge() override;

  // The addresses it was asked to load, in order.
  const std::vector<std::wstring>& Loads() const { return m_loads; }
  HWND Window() const { return m_window; }
  const RECT& Rect() const { return m_rect; }
  void RaiseDocumentReady();
  void RaiseLoadFailed();
  void RaiseTitle(const std::wstring& title);
  void RequestNewWindow(const std::wstring& target, const std::wstring& url, bool userClick);
  // Runs script in the current page; its value as text, "undefined" for undefined, and
  // "exception: ..." when it threw.
  std::wstring RunScript(const std::wstring& script);

 private:
  void StartPage();
  static void Forward(const char* message, gpointer self);

  WebViewOptions m_options;
  std::vector<std::wstring> m_loads;
  JSCContext* m_page = nullptr;
  HWND m_window = nullptr;
  RECT m_rect{};
  bool m_shown = false;
  bool m_detached = false;
  // The current page's bridge secret; a new one for every page.
  std::string m_secret;
};
