#pragma once
// Buttons (pictures and text colours per state: normal, hot, pushed, focused, disabled) and
// options (a button that stays selected; options of one group keep exactly one selected).
#include "kit/ui/label.h"

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring GetClass() const override { return L"ButtonUI"; }
  // Sends "click"; false when the control is disabled or hidden.
  virtual bool Activate();
  bool IsHot() const { return m_bHot; }
  bool IsPushed() const { return m_bPushed; }
  void SetNormalImage(const std::wstring& image) { m_sNormalImage = image; Invalidate(); }
  void SetHotImage(const std::wstring& image) { m_sHotImage = image; Invalidate(); }
  void SetPushedImage(const std::wstring& image) { m_sPushedImage = image; Invalidate(); }
  void SetDisabledImage(const std::wstring& image) { m_sDisabledImage = image; Invalidate(); }
  void SetForeImage(const std::wstring& image) { m_sForeImage = image; Invalidate(); }
  bool WantsMouse() const override { return m_bMouseEnabled; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 protected:
  bool m_bHot = false;
  bool m_bPushed = false;
  std::wstring m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  std::wstring m_sForeImage, m_sHotForeImage;
  DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0, m_dwFocusedTextColor = 0;
  DWORD m_dwHotBkColor = 0, m_dwPushedBkColor = 0;
};

class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  std::wstring GetClass() const override { return L"OptionUI"; }
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  const std::wstring& GetGroup() const { return m_sGroupName; }
  void SetGroup(const std::wstring& group);
  bool IsSelected() const { return m_bSelected; }
  // Selecting one option of a group unselects the others; "selectchanged" is sent for the
  // option that became selected (or, outside a group, for every change).
  virtual void Selected(bool selected, bool notify = true);
  bool Activate() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStatusImage(cairo_t* cr) override;
  void PaintText(cairo_t* cr) override;

 protected:
  bool m_bSelected = false;
  std::wstring m_sGroupName;
  std::wstring m_sSelectedImage, m_sSelectedHotImage, m_sSelectedForeImage;
  DWORD m_dwSelectedTextColor = 0, m_dwSelectedBkColor = 0;
};
