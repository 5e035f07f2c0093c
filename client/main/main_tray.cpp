// The main window's tray icon and what closing the window does: hidden to the tray (where one
// shows the icon, and the hot key keeps working) or quitting, as chosen in the settings window.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "client/main/product_icon.h"
#include "kit/win/encoding.h"

namespace {

constexpr WPARAM kTrayCapture = 1, kTrayShow = 2, kTrayQuit = 3;
constexpr char kIconName[] = "PelornOCR";

// The icon as a file in the data folder, which the tray host reads; empty when it cannot be
// written (the host then shows its own).
std::string TrayIconFolder() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(WideToAnsi(g_dataFolder)) / "tray";
  std::error_code error;
  fs::create_directories(folder, error);
  std::ofstream(folder / (std::string(kIconName) + ".png"), std::ios::binary | std::ios::trunc) << ProductIconPng();
  return error ? std::string() : folder.string();
}

}  // namespace

void CMainWnd::CreateTray() {
  m_tray = std::make_unique<TrayIcon>(m_hWnd, "PelornOCR", TrayIconFolder(), kIconName, g_productName,
                                      std::vector<TrayMenuEntry>{{L"截图识别", kTrayCapture},
                                                                 {L"打开主窗口", kTrayShow},
                                                                 {L"退出", kTrayQuit}});
}

void CMainWnd::OnTrayCommand(WPARAM command) {
  if (command == kTrayCapture && m_screenPage) m_screenPage->CaptureScreen();
  else if (command == kTrayShow) ActivateInstance();
  else if (command == kTrayQuit && MayQuit()) PostQuitMessage(0);
}

void CMainWnd::OnCloseAsked() {
  // Without a tray that shows the icon, a hidden window could not be brought back.
  if (m_choices.closeAction == CloseAction::kToTray && m_tray && m_tray->IsShown()) {
    for (WindowImplBase* popUp : {static_cast<WindowImplBase*>(m_menu.get()), static_cast<WindowImplBase*>(m_userCenter.get())})
      if (popUp) ::ShowWindow(*popUp, SW_HIDE);
    ::ShowWindow(m_hWnd, SW_HIDE);
    return;
  }
  if (MayQuit()) PostQuitMessage(0);
}
