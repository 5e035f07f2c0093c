#pragma once
// A window on any layout of the embedded skin package, as the programs' windows build theirs.
// The avatar control ("HeadIcon") belongs to the main window's code; here it stands in as a plain
// control. The hot-key field ("KeyCapture") is the toolkit's, made by the windows that use it.
// Every other element the toolkit does not know is noted in `unknown`.
#include <string>
#include <vector>

#include "kit/ui/key_capture.h"
#include "kit/ui/ui.h"

class LayoutWnd : public WindowImplBase {
 public:
  explicit LayoutWnd(std::wstring layout) : m_layout(std::move(layout)) {}
  const wchar_t* GetWindowClassName() const override { return L"LayoutWnd"; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override {
    if (std::wstring(pstrClass) == L"HeadIcon") return new CControlUI();
    if (std::wstring(pstrClass) == L"KeyCapture") return new CKeyCaptureUI();
    unknown.emplace_back(pstrClass);
    return nullptr;
  }

  std::vector<std::wstring> unknown;

 private:
  std::wstring m_layout;
};
