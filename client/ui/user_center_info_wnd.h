#pragma once
// The account pop-up under the title bar's avatar: the avatar, the display name, the mobile
// (masked) and "退出登录". Created once, hidden, by the main window; it hides when it loses the
// focus. Signing out forgets the user and the saved sign-in, tells the main window (UM_SIGNED_OUT)
// and hides the pop-up.
#include <string>

#include "client/account/account_records.h"
#include "client/ui/head_icon.h"
#include "kit/ui/ui.h"

class CUserCenterInfoWnd : public WindowImplBase {
 public:
  const wchar_t* GetWindowClassName() const override { return L"UserCenterInfoWnd"; }
  std::wstring GetSkinFile() override { return L"usercenterinfownd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // Places the pop-up's top-left corner at the screen point and fills it for the user.
  void ShowUserInfo(POINT at, const UserInfo& user);

 private:
  void SignOut();

  CHeadIconUI* m_avatar = nullptr;
  CLabelUI* m_nickname = nullptr;
  CLabelUI* m_mobile = nullptr;
  CButtonUI* m_logout = nullptr;
};
