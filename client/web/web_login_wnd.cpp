#include "client/web/web_login_wnd.h"

#include "client/app/app_globals.h"
#include "client/web/run_web_modal.h"
#include "client/web/web_view_registry.h"

CWebLoginWnd::~CWebLoginWnd() { Unregister(); }

void CWebLoginWnd::InitWindow() {
  SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) ^ WS_EX_TOOLWINDOW);
  RECT client;
  GetClientRect(m_hWnd, &client);
  const RECT& m = m_shape.viewMargins;
  if (!m_host.Create(m.left, m.top, client.Width() - m.left - m.right, client.Height() - m.top - m.bottom, m_hWnd))
    return;
  m_host.name = m_shape.viewName;
  m_host.webView->SetTitle(m_host.name);
  m_host.webView->Load(g_blankPageUrl);
  if (IsWindow(m_hWnd)) webViewRegistry.push_back({m_hWnd, m_host.webView, m_host.name});
}

void CWebLoginWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender->GetName() != L"closebtn") return;
  if (!m_shape.closeMessage) {
    Close(1);
    return;
  }
  if (m_host.webView) m_host.webView->Show(false);
  PostMessage(m_mainWnd, m_shape.closeMessage);
}

LRESULT CWebLoginWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_WEB_DOCUMENT_READY && m_host.webView) m_host.webView->Show(true);
  if (uMsg == WM_DESTROY) Unregister();
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CWebLoginWnd::LoadPage(const std::wstring& url) {
  if (m_host.webView) m_host.webView->Load(url);
}

int CWebLoginWnd::ShowCenteredModal() {
  RECT client, window;
  POINT origin{0, 0};
  GetClientRect(m_mainWnd, &client);
  ClientToScreen(m_mainWnd, &origin);
  GetWindowRect(m_hWnd, &window);
  SetWindowPos(m_hWnd, nullptr, origin.x + (client.Width() - window.Width()) / 2,
               origin.y + (client.Height() - window.Height()) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return RunWebModal(*this);
}

// Once the window goes, its page can no longer reach the client.
void CWebLoginWnd::Unregister() {
  if (!m_host.webView) return;
  UnregisterWebView(*m_host.webView);
  m_host.webView->DetachBridge();
}
