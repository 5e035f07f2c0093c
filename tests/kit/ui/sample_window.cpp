/*
 * Notes window events, clicks, selections, mouse input and dropped files in lists that tests read
 * afterwards. Messages are noted first and then passed to the base class, so its normal handling
 * still takes place. The lists live in the window itself, so a window that deletes itself must
 * hand its log over beforehand.
 */
#include "tests/kit/ui/sample_window.h"

CControlUI* SampleWnd::CreateControl(const wchar_t* pstrClass) {
  if (std::wstring(pstrClass) == L"Avatar") return new AvatarUI();
  return nullptr;
}

void SampleWnd::InitWindow() { log.push_back(L"init"); }

void SampleWnd::OnClick(TNotifyUI& msg) {
  log.push_back(L"click:" + msg.pSender->GetName());
  // The 7 is the close result, distinct from a default of 0.
  if (msg.pSender->GetName() == L"closebtn") Close(7);
}

void SampleWnd::OnSelectChanged(TNotifyUI& msg) { log.push_back(L"select:" + msg.pSender->GetName()); }

LRESULT SampleWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_CREATE) log.push_back(L"create");
  if (uMsg == WM_KILLFOCUS) log.push_back(L"killfocus");
  if (uMsg == WM_KEYDOWN) log.push_back(L"key:" + std::to_wstring(wParam));
  switch (uMsg) {
    case WM_LBUTTONDOWN: buttons.push_back(L"down"); break;
    case WM_LBUTTONUP: buttons.push_back(L"up"); break;
    case WM_LBUTTONDBLCLK: buttons.push_back(L"dblclk"); break;
    case WM_RBUTTONDOWN: buttons.push_back(L"rdown"); break;
    case WM_RBUTTONUP: buttons.push_back(L"rup"); break;
    case WM_MOUSEMOVE: moves.push_back({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
    default: break;
  }
  if (uMsg == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    for (UINT i = 0; i < DragQueryFileCount(drop); ++i) log.push_back(L"drop:" + DragQueryFile(drop, i));
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void SampleWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
  log.push_back(L"final");
  // This copy has to come after "final" is added and before the delete below, which destroys the
  // log.
  if (finalLog) *finalLog = log;
  if (deleteOnFinal) delete this;
}
