/*
 * Runs each window as a local object: ShowUpdaterWindow blocks until it has closed, and the answer
 * is read before the object goes. A window that could not be created leaves the answer at
 * kCancelled.
 */
#include "updater/ui/modal_updater_windows.h"

#include "updater/ui/check_update_wnd.h"
#include "updater/ui/update_install_wnd.h"
#include "updater/ui/update_start_wnd.h"

namespace {

constexpr wchar_t kUpdaterTitle[] = L"PelornOCR升级程序";

}  // namespace

UpdaterAnswer ModalUpdaterWindows::ShowCheckUpdate() {
  CheckUpdateWnd window;
  ShowUpdaterWindow(window, L"检查更新");
  return window.Answer();
}

UpdaterAnswer ModalUpdaterWindows::ShowUpdateStart() {
  UpdateStartWnd window;
  ShowUpdaterWindow(window, kUpdaterTitle);
  return window.Answer();
}

void ModalUpdaterWindows::ShowUpdateInstall() {
  UpdateInstallWnd window;
  ShowUpdaterWindow(window, kUpdaterTitle);
}
