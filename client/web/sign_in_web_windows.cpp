#include "client/web/sign_in_web_windows.h"

#include "client/ui/main_messages.h"

namespace {

// Below the 30 px title strip, inside the 1 px frame; the QQ page sits in its bordered panel.
constexpr RECT kStripMargins{1, 30, 1, 1};
constexpr RECT kQQMargins{10, 38, 10, 10};
constexpr int kLoadingSize = 60;

}  // namespace

CRegisterLoginWnd::CRegisterLoginWnd()
    : CWebLoginWnd({L"注册登录页面", L"registerloginwnd.xml", L"RegisterLoginWnd", kStripMargins, 0}) {}

// The loading picture sits in the middle of the client area until the page is ready.
void CRegisterLoginWnd::InitWindow() {
  m_loading = m_PaintManager.FindControl<CGifAnimUI>(L"loading");
  if (m_loading) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    m_loading->SetPadding({client.Width() / 2 - kLoadingSize / 2, client.Height() / 2 - kLoadingSize / 2, 0, 0});
    m_loading->SetVisible(true);
  }
  CWebLoginWnd::InitWindow();
}

LRESULT CRegisterLoginWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_WEB_DOCUMENT_READY && m_loading) m_loading->SetVisible(false);
  return CWebLoginWnd::HandleMessage(uMsg, wParam, lParam);
}

// The loading picture gives way to the failure's message, and comes back with a retry.
void CRegisterLoginWnd::ShowLoadFailure(bool failed) {
  if (m_loading) m_loading->SetVisible(!failed);
  CWebLoginWnd::ShowLoadFailure(failed);
}

CQQLoginWnd::CQQLoginWnd()
    : CWebLoginWnd({L"QQ登陆页面", L"qqloginwnd.xml", L"QQLoginWnd", kQQMargins, UM_QQ_LOGIN_CLOSED}) {}

CWeChatLoginWnd::CWeChatLoginWnd()
    : CWebLoginWnd({L"微信登陆页面", L"wechatloginwnd.xml", L"WeChatLoginWnd", kStripMargins, UM_WECHAT_LOGIN_CLOSED}) {}

CBindCellPhoneWnd::CBindCellPhoneWnd()
    : CWebLoginWnd({L"绑定手机页面", L"bindcellphonewnd.xml", L"BindCellPhoneWnd", kStripMargins, UM_BIND_PHONE_CLOSED}) {}
