#pragma once
// A window on the sample skin that records what reaches it, for the toolkit's tests.
#include <string>
#include <vector>

#include "kit/ui/ui.h"

class SampleWnd : public WindowImplBase {
 public:
  explicit SampleWnd(std::wstring layout = L"SAMPLE.xml") : m_layout(std::move(layout)) {}
  const wchar_t* GetWindowClassName() const override { return L"SampleWnd"; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  void OnSelectChanged(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;

  std::vector<std::wstring> log;  // "create", "init", "click:NAME", "select:NAME", "final"...
  std::vector<std::wstring> buttons;  // "down", "up", "dblclk", "rdown", "rup"
  std::vector<POINT> moves;           // WM_MOUSEMOVE points
  std::vector<std::wstring>* finalLog = nullptr;  // receives "final" after the object is gone
  bool deleteOnFinal = false;

 private:
  std::wstring m_layout;
};

// The custom control the sample layout asks for ("Avatar").
class AvatarUI : public CControlUI {
 public:
  std::wstring GetClass() const override { return L"AvatarUI"; }
};
