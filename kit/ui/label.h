#pragma once
// Text controls: a label (one line, centred vertically unless told otherwise) and a text
// (wrapping, top-left).
#include "kit/ui/control.h"

class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  std::wstring GetClass() const override { return L"LabelUI"; }
  void SetText(const std::wstring& text) override;
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextStyle(UINT style);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetTextColor(DWORD color);
  void SetDisabledTextColor(DWORD color) { m_dwDisabledTextColor = color; }
  int GetFont() const { return m_iFont; }
  void SetFont(int font);
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT padding);
  bool IsAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool autoCalc);
  // The text's size in the control's font and style, text padding included.
  SIZE MeasureText(int maxWidth = 0) const;
  // The text as it is drawn in the laid-out box, an end ellipsis included.
  std::wstring GetDrawnText() const;

  SIZE EstimateSize(SIZE available) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(cairo_t* cr) override;

 protected:
  void PaintTextIn(cairo_t* cr, DWORD color);
  // The box the text is drawn in: the control less its text padding.
  RECT TextRect() const;

  UINT m_uTextStyle;
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  RECT m_rcTextPadding{};
  bool m_bAutoCalcWidth = false;
};

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  std::wstring GetClass() const override { return L"TextUI"; }
};
