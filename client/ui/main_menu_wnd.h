#pragma once
// The drop-down menu behind the title bar's menu button: settings, update check, web site, about
// page.
// Created once, hidden, by the main window; it hides again after a click or when it loses focus.
#include <string>

#include "kit/ui/ui.h"

class CMainMenuWnd : public WindowImplBase {
 public:
  const wchar_t* GetWindowClassName() const override { return L"MainMenuWnd"; }
  std::wstring GetSkinFile() override { return L"mainmenuwnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void OnClick(TNotifyUI& msg) override;
  LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
};
