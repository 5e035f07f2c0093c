// The main window's side of signing in: opening the web windows, what the script bridge's actions
// do, their close messages and the account pop-up.
#include <memory>

#include "client/account/account_records.h"
#include "client/account/account_reply.h"
#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/main_messages.h"

namespace {

// The account pop-up opens under the avatar.
constexpr POINT kUserCenterAnchor{746, 81};

// Runs one web window until it is gone. The slot names it while it is open; a nested window of
// the same kind may take the slot over, and only the window itself clears it.
template <class Wnd>
void RunSignInWindow(HWND mainWnd, Wnd*& slot, const wchar_t* name, const std::wstring& url) {
  auto wnd = std::make_unique<Wnd>();
  if (!wnd->Create(mainWnd, name, UI_WNDSTYLE_FRAME, 0)) return;
  wnd->SetMainWindow(mainWnd);
  slot = wnd.get();
  wnd->LoadPage(url);
  wnd->ShowCenteredModal();
  if (slot == wnd.get()) slot = nullptr;
}

// Posted, so a window closed from its own page's call goes once that call has returned.
void CloseWebWindow(CWebLoginWnd* wnd) {
  if (wnd) wnd->Close(1);
}

}  // namespace

CWebLoginWnd* CMainWnd::OpenSignInWindow(SignInWindow window) const {
  switch (window) {
    case SignInWindow::kLogin: return m_loginWnd;
    case SignInWindow::kQQ: return m_qqLoginWnd;
    case SignInWindow::kWeChat: return m_weChatLoginWnd;
    case SignInWindow::kBindPhone: return m_bindPhoneWnd;
  }
  return nullptr;
}

void CMainWnd::OpenLoginWindow() { RunSignInWindow(m_hWnd, m_loginWnd, L"CRegisterLoginWnd", LoginPageUrl()); }

void CMainWnd::OpenQQLoginWindow(const std::wstring& url) { RunSignInWindow(m_hWnd, m_qqLoginWnd, L"CQQLoginWnd", url); }

void CMainWnd::OpenWeChatLoginWindow(const std::wstring& url) {
  RunSignInWindow(m_hWnd, m_weChatLoginWnd, L"CWeChatLoginWnd", url);
}

void CMainWnd::OpenBindPhoneWindow() { RunSignInWindow(m_hWnd, m_bindPhoneWnd, L"CBindCellPhoneWnd", m_signInFlow.BindPhoneUrl()); }

// A rejected profile signs nobody in; the window closes all the same. One whose values cannot be
// used is said to be so.
void CMainWnd::SignInWithProfile(const std::wstring& profile) {
  const int parsed = ParseUserProfile(profile);
  if (parsed == 0) ApplySignedInUser();
  if (parsed == kProfileRefused) ShowMessage(m_hWnd, L"", L"账号信息有误，未能登录，请稍后重试");
}

void CMainWnd::OnSignInAction(SignInAction action, const std::wstring& value) {
  CarryOut(m_signInFlow.OnAction(action, value));
}

void CMainWnd::OnSignInWindowClosed(UINT message) {
  CarryOut(m_signInFlow.OnWindowClosed(message == UM_QQ_LOGIN_CLOSED       ? SignInWindow::kQQ
                                       : message == UM_WECHAT_LOGIN_CLOSED ? SignInWindow::kWeChat
                                                                           : SignInWindow::kBindPhone));
}

void CMainWnd::CarryOut(const std::vector<SignInStep>& steps) {
  for (const SignInStep& step : steps) {
    switch (step.kind) {
      case SignInStep::Kind::kSignIn: SignInWithProfile(step.text); break;
      case SignInStep::Kind::kClose: CloseWebWindow(OpenSignInWindow(step.window)); break;
      case SignInStep::Kind::kOpen:
        if (step.window == SignInWindow::kLogin) OpenLoginWindow();
        else if (step.window == SignInWindow::kQQ) OpenQQLoginWindow(step.text);
        else if (step.window == SignInWindow::kWeChat) OpenWeChatLoginWindow(step.text);
        else OpenBindPhoneWindow();
        break;
      case SignInStep::Kind::kOpenLater: PostMessage(m_hWnd, UM_SHOW_BIND_PHONE); break;
    }
  }
}

void CMainWnd::ShowUserCenter() {
  if (!m_userCenter) return;
  POINT at = kUserCenterAnchor;
  ClientToScreen(m_hWnd, &at);
  m_userCenter->ShowUserInfo(at, g_userInfo);
  ::ShowWindow(*m_userCenter, SW_SHOW);
  SetFocus(*m_userCenter);
}
