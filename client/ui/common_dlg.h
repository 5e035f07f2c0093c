#pragma once
// The client's message box: a modal skinned dialog with one form of one button ("MsgDlg") and one
// of two buttons ("MsgYNDlg"), centred over its owner's client area.
#include <string>

#include "kit/ui/ui.h"

class CommonDlg : public WindowImplBase {
 public:
  const wchar_t* GetWindowClassName() const override { return L"CommonDlg"; }
  std::wstring GetSkinFile() override { return L"commondlg.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;

  void SetOwner(HWND owner) { m_owner = owner; }
  // The one-button form; an empty title keeps the layout's.
  void SetMessage(const std::wstring& title, const std::wstring& text);
  // The two-button form; an empty title keeps the layout's.
  void SetYesNoMessage(const std::wstring& title, const std::wstring& text, const std::wstring& cancelText,
                       const std::wstring& confirmText);
  // Places the dialog over the middle of the owner's client area without resizing it.
  void CenterOverOwner();

 private:
  // A text wider than the dialog wraps, and the dialog grows to hold its lines.
  void FitText(CLabelUI* label);

  HWND m_owner = nullptr;
  CTabLayoutUI* m_tabModule = nullptr;
  CLabelUI* m_title = nullptr;
  CLabelUI* m_text = nullptr;
  CButtonUI* m_confirmBtn = nullptr;
  CLabelUI* m_ynTitle = nullptr;
  CLabelUI* m_ynText = nullptr;
  CButtonUI* m_ynCancelBtn = nullptr;
  CButtonUI* m_ynConfirmBtn = nullptr;
};
