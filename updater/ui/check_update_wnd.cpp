/*
 * Runs the update check on its own thread while the window stays usable. InitWindow starts the
 * thread, which sends UM_UPDATE_FOUND or UM_NO_UPDATE; HandleMessage then closes the window or
 * shows the installed version. Clicks and the found message end in CloseWith, which records the
 * answer. The destructor removes the window first and then deals with the thread.
 */
#include "updater/ui/check_update_wnd.h"

#include <chrono>

#include "updater/ui/running_worker.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

namespace {

constexpr std::chrono::milliseconds kWorkerWait{3000};

}  // namespace

CheckUpdateWnd::~CheckUpdateWnd() {
  // Gone before the wait: a late answer of the worker then finds no window and returns at once.
  DetachAndDestroy();
  if (!m_worker.joinable()) return;
  const auto done = m_workerDone;
  // The flag is set after the worker's last send, so the join is short. Past three seconds the
  // thread is detached, since destroying a joinable std::thread terminates the program.
  if (WaitServingMessages([done] { return done->load(); }, kWorkerWait))
    m_worker.join();
  else
    m_worker.detach();
}

void CheckUpdateWnd::InitWindow() {
  SetIcon(kUpdaterIcon);
  SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, GetWindowLongPtr(m_hWnd, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_msgText = m_PaintManager.FindControl<CLabelUI>(L"msgtext");
  m_versionText = m_PaintManager.FindControl<CLabelUI>(L"Versiontext");
  m_cancelBtn = m_PaintManager.FindControl<CButtonUI>(L"cancelbtn");
  m_confirmBtn = m_PaintManager.FindControl<CButtonUI>(L"confirmbtn");
  if (m_versionText) m_versionText->SetVisible(false);
  if (m_msgText) m_msgText->SetText(L"正在检测新版本...");
  // Assigning to a std::thread that is still joinable would terminate the program.
  if (m_worker.joinable()) return;
  m_workerDone = std::make_shared<std::atomic<bool>>(false);
  // Captures copies and not this, so the worker can outlive the window object; it is counted here,
  // before the thread starts.
  m_worker = std::thread([hwnd = m_hWnd, done = m_workerDone, counted = RunningWorker()] {
    SendMessage(hwnd, IsUpdateAvailable() ? UM_UPDATE_FOUND : UM_NO_UPDATE);
    *done = true;
  });
}

void CheckUpdateWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"confirmbtn") {
    CloseWith(UpdaterAnswer::kGo);
  } else if (name == L"cancelbtn") {
    // Ends the program without installing, whatever the running check still finds.
    CloseWith(UpdaterAnswer::kCancelled);
  }
}

LRESULT CheckUpdateWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_UPDATE_FOUND) {
    if (!m_closing) CloseWith(UpdaterAnswer::kUpdateFound);
    return 0;
  }
  if (uMsg == UM_NO_UPDATE) {
    if (!m_closing) ShowLatest();
    return 0;
  }
  return UpdaterWnd::HandleMessage(uMsg, wParam, lParam);
}

void CheckUpdateWnd::CloseWith(UpdaterAnswer answer) {
  // The first result stands: an answer arriving after a click must not overwrite it.
  if (m_closing) return;
  m_closing = true;
  m_answer = answer;
  Close();
}

void CheckUpdateWnd::ShowLatest() {
  if (m_msgText) m_msgText->SetText(L"当前版本已经是最新版本");
  if (m_versionText) {
    m_versionText->SetText(L"版本号:" + g_installedVersion);
    m_versionText->SetVisible(true);
  }
  // The check is over, so there is nothing left to cancel; confirming closes with kGo.
  if (m_cancelBtn) m_cancelBtn->SetVisible(false);
  if (m_confirmBtn) m_confirmBtn->SetVisible(true);
}
