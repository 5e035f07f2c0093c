#pragma once
// "HeadIcon": the signed-in user's avatar, its picture drawn into a circle of the control's box,
// with a thin ring when "autopencolor" is set. Without a readable picture a plain disc stands in.
// A click target given to it lies centred over it wherever the layout puts the avatar.
#include "kit/ui/control.h"

class CHeadIconUI : public CControlUI {
 public:
  std::wstring GetClass() const override { return L"HeadIconUI"; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void PaintBkImage(cairo_t* cr) override;
  // target (a floating sibling laid out before the avatar) then covers the avatar: a square of
  // size centred on it, never smaller than the avatar.
  void SetClickTarget(CControlUI* target, int size);

 private:
  void PlaceTarget();

  bool m_ring = false;
  CControlUI* m_target = nullptr;
  int m_targetSize = 0;
};
