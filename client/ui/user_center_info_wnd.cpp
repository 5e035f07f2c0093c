/*
 * Fills and places the account pop-up from the user record it is handed and the shared avatar
 * path, and hides it again on a click or when the focus goes. InitWindow looks the skin's controls
 * up once, and the later methods test those pointers, so a skin without one of them just shows
 * less. A click on the log-out button goes through SignOut, which empties the shared user before
 * the owner window hears of it.
 */
#include "client/ui/user_center_info_wnd.h"

#include <filesystem>
#include <system_error>

#include "client/account/masked_mobile.h"
#include "client/app/app_globals.h"
#include "client/ui/main_messages.h"
#include "kit/win/encoding.h"

CControlUI* CUserCenterInfoWnd::CreateControl(const wchar_t* pstrClass) {
  if (std::wstring(pstrClass) == L"HeadIcon") return new CHeadIconUI;
  return nullptr;
}

void CUserCenterInfoWnd::InitWindow() {
  m_avatar = m_PaintManager.FindControl<CHeadIconUI>(L"userhead");
  m_nickname = m_PaintManager.FindControl<CLabelUI>(L"nickname");
  m_mobile = m_PaintManager.FindControl<CLabelUI>(L"mobile");
  m_logout = m_PaintManager.FindControl<CButtonUI>(L"logoutbtn");
}

void CUserCenterInfoWnd::ShowUserInfo(POINT at, const UserInfo& user) {
  SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_avatar) {
    m_avatar->SetBkImage(g_avatarPath);
    m_avatar->SetVisible(true);
  }
  if (m_nickname) m_nickname->SetText(user.nickname.empty() ? user.mobile : user.nickname);
  if (m_mobile) m_mobile->SetText(user.mobile.empty() ? L"未绑定手机号" : L"手机号  " + MaskedMobile(user.mobile));
}

void CUserCenterInfoWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender == m_logout) SignOut();
  else ::ShowWindow(m_hWnd, SW_HIDE);
}

// The cloud client keeps its token and the avatar file stays; only the user, the signed-in flag
// and the saved sign-in go.
void CUserCenterInfoWnd::SignOut() {
  g_userInfo = UserInfo{};
  std::error_code ignored;
  // The error_code overload keeps a missing or locked file from throwing, so the sign-out goes on
  // either way.
  std::filesystem::remove(WideToAnsi(g_credentialPath), ignored);
  // SendMessage returns only after the owner has handled it, so the user must be emptied before
  // this line.
  SendMessage(GetWindow(m_hWnd, GW_OWNER), UM_SIGNED_OUT);
  ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CUserCenterInfoWnd::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  ::ShowWindow(m_hWnd, SW_HIDE);
  bHandled = FALSE;  // the base handling follows
  return 0;
}
