#include "client/ui/main_menu_wnd.h"

#include "client/app/app_globals.h"
#include "client/companions/companion_start.h"
#include "client/ui/main_messages.h"
#include "kit/win/spawn.h"

void CMainMenuWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"settingsbtn") {
    // Posted: the settings window runs modally, and the menu hides first.
    PostMessage(GetWindow(m_hWnd, GW_OWNER), UM_OPEN_SETTINGS);
  } else if (name == L"checkupdatebtn") {
    // A missing update program is skipped silently; it reports its findings itself.
    StartCompanion(g_updaterPath, {kUpdaterMainMenuSwitch});
  } else if (name == L"officialsitebtn") {
    OpenWithDefaultApp(SiteRootUrl());
  } else if (name == L"aboutusbtn") {
    OpenWithDefaultApp(AboutPageUrl());
  } else {
    return;
  }
  if (IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CMainMenuWnd::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  ::ShowWindow(m_hWnd, SW_HIDE);
  bHandled = FALSE;  // the base handling follows
  return 0;
}
