#pragma once
// The shape every sign-in web window shares: a skinned frame with a close button and the page's
// view below its title strip, hidden until the page is ready, registered while the window lives.
#include <string>

#include "client/web/web_view_host.h"
#include "kit/ui/ui.h"

struct WebWindowShape {
  const wchar_t* className;
  const wchar_t* layout;
  const wchar_t* viewName;
  // The view's distance from the client area's left, top, right and bottom edges.
  RECT viewMargins;
  // Posted to the main window by "closebtn"; 0: the window closes itself with result 1.
  UINT closeMessage;
};

class CWebLoginWnd : public WindowImplBase {
 public:
  explicit CWebLoginWnd(const WebWindowShape& shape) : m_shape(shape) {}
  ~CWebLoginWnd() override;

  const wchar_t* GetWindowClassName() const override { return m_shape.className; }
  std::wstring GetSkinFile() override { return m_shape.layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // The window the close messages go to.
  void SetMainWindow(HWND mainWnd) { m_mainWnd = mainWnd; }
  // Loads url when the window has a view.
  void LoadPage(const std::wstring& url);
  // Centres the window over the main window's client area and runs it modally.
  int ShowCenteredModal();
  const WebViewHost& Host() const { return m_host; }

 protected:
  // The page could not be loaded: the message and "重试" stand where the page would be.
  virtual void ShowLoadFailure(bool failed);

 private:
  void MakeLoadFailurePanel();
  void Unregister();

  std::wstring m_pageUrl;  // the address last asked for
  CLabelUI* m_failureText = nullptr;
  CButtonUI* m_retryButton = nullptr;

  WebWindowShape m_shape;
  WebViewHost m_host;
  HWND m_mainWnd = nullptr;
};
