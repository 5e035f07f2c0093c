/*
 * Shows the download and install while a detached thread does the work. InitWindow creates the
 * reporter and hands it to InstallWorker; the reporter turns each call into a blocking message,
 * and HandleMessage carries it out on the window's thread, so the worker does not touch the
 * controls itself. Window and worker share the reporter's minimiseMode, which decides what the
 * button does.
 */
#include "updater/ui/update_install_wnd.h"

#include <thread>

#include "updater/ui/running_worker.h"
#include "updater/update_check.h"

namespace {

// The worker's reports, private to the window.
constexpr UINT UM_INSTALL_PROGRESS = 1128;
constexpr UINT UM_INSTALL_FAILED = 1129;

}  // namespace

void UpdateInstallWnd::InitWindow() {
  SetIcon(kUpdaterIcon);
  m_downLabel = m_PaintManager.FindControl<CTextUI>(L"down_label");
  m_downText = m_PaintManager.FindControl<CTextUI>(L"down_text");
  m_installText = m_PaintManager.FindControl<CTextUI>(L"install_text");
  m_progress = m_PaintManager.FindControl<CProgressUI>(L"down_progress");
  m_minBtn = m_PaintManager.FindControl<CButtonUI>(L"installminbtn");
  if (m_downLabel) m_downLabel->SetText(L"正在下载PelornOCR文字识别V" + g_updateInfo.new_ver + L"版");
  if (m_installText)
    m_installText->SetText(L"正在安装PelornOCR文字识别V" + g_updateInfo.new_ver + L"版");
  if (m_minBtn) m_minBtn->SetText(L"最小化");
  m_reporter = std::make_shared<InstallWndReporter>(m_hWnd);
  // Set before the worker starts, so that it cannot overwrite the false a quick failure stores.
  m_reporter->minimiseMode = true;
  // Nobody joins this thread; the RunningWorker it holds lets the program see at exit that it is
  // still at work.
  std::thread([reporter = m_reporter, counted = RunningWorker()] { InstallWorker(reporter); }).detach();
}

void UpdateInstallWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender->GetName() != L"installminbtn") return;
  if (m_reporter->minimiseMode)
    SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE);
  else
    PostQuitMessage(0);
}

LRESULT UpdateInstallWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case UM_INSTALL_PROGRESS:
      SetProgress(static_cast<int>(wParam));
      return 0;
    case UM_INSTALL_FAILED:
      ShowFailure(static_cast<InstallFailure>(wParam));
      return 0;
    case UM_INSTALL_DONE:
      Close();
      return 0;
    default:
      return UpdaterWnd::HandleMessage(uMsg, wParam, lParam);
  }
}

void UpdateInstallWnd::SetProgress(int percent) {
  // At 100 the downloading line gives way to the installing one; at 99 both stay as they are.
  const bool complete = percent > 99;
  if (complete) percent = 100;
  if (m_progress) m_progress->SetValue(percent);
  if (m_downText) m_downText->SetText(std::to_wstring(percent) + L"%");
  if (!complete) return;
  if (m_downLabel) m_downLabel->SetVisible(false);
  if (m_installText) m_installText->SetVisible(true);
}

std::wstring FailureText(InstallFailure why) {
  switch (why) {
    case InstallFailure::Download: return L"升级失败：下载中断，请检查网络后重试";
    case InstallFailure::Save: return L"升级失败：安装包无法保存，请检查磁盘空间";
    case InstallFailure::Digest: return L"升级失败：安装包校验不符，请稍后重试";
    // Shares the general line below with any value outside the enumeration.
    case InstallFailure::Installer: break;
  }
  return L"升级失败!";
}

void UpdateInstallWnd::ShowFailure(InstallFailure why) {
  // Minimised during the download, the window would keep the failure from the user.
  if (IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_RESTORE);
  if (m_downLabel) m_downLabel->SetVisible(false);
  if (m_downText) m_downText->SetVisible(false);
  if (m_installText) {
    m_installText->SetText(FailureText(why));
    m_installText->SetVisible(true);
  }
  // Matches OnClick, which quits once the worker has cleared minimiseMode.
  if (m_minBtn) m_minBtn->SetText(L"退出");
}

void InstallWndReporter::SetProgress(int percent) {
  // Each send holds up the download until the window has handled it, so a repeated percentage is
  // dropped; starting from -1 lets a first 0 through.
  if (percent == m_lastPercent) return;
  m_lastPercent = percent;
  SendMessage(m_window, UM_INSTALL_PROGRESS, static_cast<WPARAM>(percent));
}

void InstallWndReporter::ShowFailure(InstallFailure why) {
  SendMessage(m_window, UM_INSTALL_FAILED, static_cast<WPARAM>(why));
}

void InstallWndReporter::SendInstallDone() { SendMessage(m_window, UM_INSTALL_DONE); }
