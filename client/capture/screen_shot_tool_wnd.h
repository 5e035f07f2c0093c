#pragma once
// The capture's tool bar under the selection: cancel ("sstclosebtn") and finish ("sstfinishbtn"),
// sent to the capture window that owns it.
#include "kit/ui/ui.h"

class ScreenShotToolWnd : public WindowImplBase {
 public:
  explicit ScreenShotToolWnd(HWND captureWnd) : m_captureWnd(captureWnd) {}

  const wchar_t* GetWindowClassName() const override { return L"ScreenShotToolWnd"; }
  std::wstring GetSkinFile() override { return L"screenshottoolwnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND m_captureWnd;
};
