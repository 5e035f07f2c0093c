#include "client/capture/screen_shot_tool_wnd.h"

#include "client/capture/capture_messages.h"

void ScreenShotToolWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"sstclosebtn") SendMessage(m_captureWnd, UM_CAPTURE_CANCEL);
  else if (name == L"sstfinishbtn") SendMessage(m_captureWnd, UM_CAPTURE_FINISH);
}

LRESULT ScreenShotToolWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Escape cancels the capture also when the tool bar took the focus with a click.
  if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
    SendMessage(m_captureWnd, UM_CAPTURE_CANCEL);
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}
