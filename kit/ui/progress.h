#pragma once
// A horizontal (or vertical) progress bar: background picture, and the fore picture drawn
// over the part given by the value.
#include "kit/ui/label.h"

class CProgressUI : public CLabelUI {
 public:
  std::wstring GetClass() const override { return L"ProgressUI"; }
  int GetMinValue() const { return m_nMin; }
  int GetMaxValue() const { return m_nMax; }
  int GetValue() const { return m_nValue; }
  void SetMinValue(int min);
  void SetMaxValue(int max);
  // Clamped to [min, max].
  void SetValue(int value);
  void SetForeImage(const std::wstring& image) { m_sForeImage = image; Invalidate(); }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStatusImage(cairo_t* cr) override;

 private:
  int m_nMin = 0, m_nMax = 100, m_nValue = 0;
  bool m_bHorizontal = true;
  std::wstring m_sForeImage;
};
