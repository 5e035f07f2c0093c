/*
 * Presents the offer already held in g_updateInfo and records the user's choice. InitWindow fills
 * the controls the layout has and fetches nothing, so a check must have run before. OnClick stores
 * an answer and closes, and the caller reads it through Answer.
 */
#include "updater/ui/update_start_wnd.h"

#include "kit/win/spawn.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

namespace {

constexpr int kShownLogEntries = 3;

}  // namespace

// Moves end past one line break a round: with count 1, a log of a, CR, LF, b, CR, LF gives end 3
// and keeps its first three characters.
std::wstring FirstLogEntries(const std::wstring& log, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t next = log.find(L"\r\n", end);
    if (next == std::wstring::npos) return log;
    end = next + 2;
  }
  return log.substr(0, end);
}

void UpdateStartWnd::InitWindow() {
  SetIcon(kUpdaterIcon);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (auto* current = m_PaintManager.FindControl<CLabelUI>(L"cur_version"))
    current->SetText(L"当前版本:" + g_installedVersion);
  if (auto* offered = m_PaintManager.FindControl<CLabelUI>(L"new_version"))
    offered->SetText(L"最新版本:" + g_updateInfo.new_ver);
  if (auto* log = m_PaintManager.FindControl<CRichEditUI>(L"update_info_text"))
    log->SetText(FirstLogEntries(g_updateInfo.updateLog, kShownLogEntries));
  if (auto* caption = m_PaintManager.FindControl<CLabelUI>(L"update_info"))
    caption->SetText(L"V" + g_updateInfo.new_ver);
}

void UpdateStartWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"updatebtn") {
    // The client stays until the installer has been downloaded and verified.
    m_answer = UpdaterAnswer::kGo;
    Close();
  } else if (name == L"closebtn") {
    m_answer = UpdaterAnswer::kCancelled;
    Close();
  } else if (name == L"update_info_more") {
    // Leaves the offer open and stores no answer, so the user can still choose.
    OpenWithDefaultApp(g_updateLogPageUrl);
  }
}
