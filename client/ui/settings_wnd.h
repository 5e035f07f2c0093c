#pragma once
// The settings window from the main menu: recognition at once and copying after it, the capture
// hot key, the recognition language and what closing the main window does. Modal over the main
// window; "确定" keeps the choices in config.ini, "取消" and the close button leave them as they
// were.
#include <functional>
#include <string>

#include "client/app/user_choices.h"
#include "kit/ui/hot_key_text.h"
#include "kit/ui/key_capture.h"
#include "kit/ui/ui.h"

// Makes key the capture hot key in place of the one before; false when the desktop refuses it.
using HotKeyGrab = std::function<bool(const HotKey& key)>;

class CSettingsWnd : public WindowImplBase {
 public:
  CSettingsWnd(UserChoices choices, HotKeyGrab grab) : m_choices(std::move(choices)), m_grab(std::move(grab)) {}

  const wchar_t* GetWindowClassName() const override { return L"SettingsWnd"; }
  std::wstring GetSkinFile() override { return L"settingswnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  void Notify(TNotifyUI& msg) override;
  LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;

  const UserChoices& Choices() const { return m_choices; }

 private:
  void Save();
  void ShowError(const std::wstring& text);

  UserChoices m_choices;
  HotKeyGrab m_grab;
  COptionUI* m_recognize = nullptr;
  COptionUI* m_copy = nullptr;
  CKeyCaptureUI* m_hotKey = nullptr;
  CLabelUI* m_hotKeyError = nullptr;
  COptionUI* m_toTray = nullptr;
  COptionUI* m_quit = nullptr;
};

// The capture hot key of the choices; ctrl+2 when the text names none.
HotKey CaptureHotKey(const UserChoices& choices);

// Runs the settings window over owner; true when choices were saved, and choices then holds them.
bool RunSettingsWindow(HWND owner, UserChoices& choices, const HotKeyGrab& grab);
