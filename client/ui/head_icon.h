#pragma once
// "HeadIcon": the signed-in user's avatar, its picture drawn into a circle of the control's box,
// with a thin ring when "autopencolor" is set. Without a readable picture a plain disc stands in.
#include "kit/ui/control.h"

class CHeadIconUI : public CControlUI {
 public:
  std::wstring GetClass() const override { return L"HeadIconUI"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintBkImage(cairo_t* cr) override;

 private:
  bool m_ring = false;
};
