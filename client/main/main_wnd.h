#pragma once
// The client's main window: the page options and the pages, the bottom bar's output options and
// convert buttons, the sign-in area, the menu, the PDF converter offer, drops and wheel zoom.
// Pages, worker threads and the account windows drive it with the messages of main_messages.h.
#include <memory>
#include <string>
#include <vector>

#include "client/app/user_choices.h"
#include "client/main/convert_buttons.h"
#include "client/main/sign_in_area.h"
#include "client/pages/batch_ocr_wnd.h"
#include "client/pages/screen_ocr_wnd.h"
#include "client/pages/single_ocr_wnd.h"
#include "client/ui/main_menu_wnd.h"
#include "client/ui/user_center_info_wnd.h"
#include "client/web/sign_in_bridge.h"
#include "client/web/sign_in_web_windows.h"
#include "kit/ui/hot_key_text.h"
#include "kit/ui/tray_icon.h"
#include "kit/ui/ui.h"

class CMainWnd : public WindowImplBase {
 public:
  CMainWnd() = default;
  ~CMainWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"Main"; }
  std::wstring GetSkinFile() override { return L"mainwnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  void OnSelectChanged(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  void ShowPage(int index);
  // Shows the single-picture page with the picture, as a drop there does.
  void OpenPictureFile(const std::wstring& path);
  int PageIndex() const { return m_pageIndex; }
  void UpdateSignInArea(bool signedIn, const std::wstring& displayName);
  // Everything that follows a successful sign-in: cloud credentials, avatar and name, saving.
  void ApplySignedInUser();
  // True when a user is signed in; otherwise asks for the login window and returns false.
  bool CanRecognise();
  // The sign-in web windows, each run modally until it closes; they may nest.
  virtual void OpenLoginWindow();
  void OpenQQLoginWindow(const std::wstring& url);
  void OpenWeChatLoginWindow(const std::wstring& url);
  void OpenBindPhoneWindow();

  SingleOCRWnd* SinglePage() const { return m_singlePage.get(); }
  BatchOCRWnd* BatchPage() const { return m_batchPage.get(); }
  ScreenOCRWnd* ScreenPage() const { return m_screenPage.get(); }
  CMainMenuWnd* Menu() const { return m_menu.get(); }
  CUserCenterInfoWnd* UserCenter() const { return m_userCenter.get(); }
  SignInFlow& SignInRules() { return m_signInFlow; }
  // The sign-in web window of that kind now open; null when none.
  CWebLoginWnd* OpenSignInWindow(SignInWindow window) const;
  // The settings window, run modally; its choices take effect when it closes with "确定".
  void OpenSettings();
  const UserChoices& Choices() const { return m_choices; }

 private:
  void ActivateInstance();
  void OnAutoLogin(const std::wstring& reply);
  void OnSignInAction(SignInAction action, const std::wstring& value);
  void OnSignInWindowClosed(UINT message);
  void CarryOut(const std::vector<SignInStep>& steps);
  void SignInWithProfile(const std::wstring& profile);
  void ShowUserCenter();
  void OnWheel(WPARAM wParam, LPARAM lParam);
  void OnDrop(HDROP drop);
  void OnBatchDrop(HDROP drop, UINT count, const std::wstring& first);
  // The folder chooser for the custom output folder; true when a folder was chosen.
  bool ChooseOutputFolder();
  // The same, and the results go there from now on.
  bool ChooseCustomOutputFolder();
  // Nothing is running, or the user agrees to quit while it does.
  bool MayQuit();
  void SetCustomFolderControlsEnabled(bool enabled);
  void SetOfferBusy(bool busy);
  HWND CreatePage(WindowImplBase& page, const wchar_t* name);
  // Makes key the capture hot key in place of the one before; false when the desktop refuses it.
  bool GrabCaptureKey(const HotKey& key);
  // The close button and the desktop's close: to the tray or quitting, as chosen.
  void OnCloseAsked();
  void CreateTray();
  // A tray menu entry: capture, show the window, quit.
  void OnTrayCommand(WPARAM command);

  static constexpr int kCaptureHotKeyId = 10000;

  int m_pageIndex = 0;
  UserChoices m_choices;
  HotKey m_captureKey;
  bool m_captureKeyHeld = false;
  bool m_toldUnreachable = false;  // the services were out of reach at start, and the user was told
  CTabLayoutUI* m_convertTab = nullptr;
  COptionUI* m_screenOpt = nullptr;
  CButtonUI* m_pdfConvertBtn = nullptr;
  CGifAnimUI* m_pdfConvertGif = nullptr;
  SignInArea m_signIn;
  SignInFlow m_signInFlow;
  // The sign-in web windows open, one of each kind at most, so that the flow's steps and the close
  // messages can close them.
  CRegisterLoginWnd* m_loginWnd = nullptr;
  CQQLoginWnd* m_qqLoginWnd = nullptr;
  CWeChatLoginWnd* m_weChatLoginWnd = nullptr;
  CBindCellPhoneWnd* m_bindPhoneWnd = nullptr;
  COptionUI* m_customDirRadio = nullptr;
  CEditUI* m_dirPath = nullptr;
  CButtonUI* m_changeDirBtn = nullptr;
  CButtonUI* m_openDirBtn = nullptr;
  ConvertButtons m_singleButtons;
  CButtonUI* m_batchConvertBtn = nullptr;
  ConvertButtons m_screenButtons;

  std::unique_ptr<CMainMenuWnd> m_menu;
  std::unique_ptr<CUserCenterInfoWnd> m_userCenter;
  std::unique_ptr<TrayIcon> m_tray;
  std::unique_ptr<SingleOCRWnd> m_singlePage;
  std::unique_ptr<BatchOCRWnd> m_batchPage;
  std::unique_ptr<ScreenOCRWnd> m_screenPage;
};

extern CMainWnd* g_mainWnd;
