/*
 * Draws the avatar as a disc cut from its picture and keeps an optional click target centred over
 * it. The target is placed again both when it is set and when the layout moves the avatar, so
 * either may come first.
 */
#include "client/ui/head_icon.h"

#include <algorithm>
#include <numbers>

#include "kit/ui/paint_manager.h"
#include "kit/ui/render.h"

void CHeadIconUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"autopencolor") m_ring = value == L"true";
  else CControlUI::SetAttribute(name, value);
}

void CHeadIconUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  PlaceTarget();
}

void CHeadIconUI::SetClickTarget(CControlUI* target, int size) {
  // Only the pointer is kept and every later SetPos uses it, so the target must outlive its use
  // here.
  m_target = target;
  m_targetSize = size;
  PlaceTarget();
}

void CHeadIconUI::PlaceTarget() {
  if (!m_target) return;
  const RECT& rc = m_rcItem;
  const int width = std::max(m_targetSize, rc.Width()), height = std::max(m_targetSize, rc.Height());
  // An avatar 40 wide at left 100 with a target size of 60 gives left 90 and right 150.
  const int left = rc.left - (width - rc.Width()) / 2, top = rc.top - (height - rc.Height()) / 2;
  m_target->SetPos({left, top, left + width, top + height});
}

void CHeadIconUI::PaintBkImage(cairo_t* cr) {
  const RECT& rc = m_rcItem;
  const double size = std::min(rc.Width(), rc.Height());
  if (size <= 0) return;
  const double cx = rc.left + rc.Width() / 2.0, cy = rc.top + rc.Height() / 2.0, radius = size / 2.0;
  cairo_save(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
  cairo_clip(cr);
  const TImageInfo* picture = m_pManager ? m_pManager->GetImage(m_sBkImage) : nullptr;
  if (picture && picture->surface && picture->width > 0 && picture->height > 0) {
    // Cover the circle: scale the shorter side to the diameter and centre the rest.
    const double scale = size / std::min(picture->width, picture->height);
    // A 200x100 picture in a circle of 50 is scaled by 0.5 to 100x50, so 25 is cut off at each
    // side.
    cairo_translate(cr, cx - picture->width * scale / 2, cy - picture->height * scale / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, picture->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
  } else {
    CRenderEngine::SetColor(cr, 0xFF8A94A6);
    cairo_paint(cr);
  }
  // Drops the clip and the scaling, which would otherwise distort the ring.
  cairo_restore(cr);
  if (m_ring) {
    cairo_save(cr);
    // Half a pixel inward keeps the one-pixel line inside the disc's edge.
    cairo_arc(cr, cx, cy, radius - 0.5, 0, 2 * std::numbers::pi);
    cairo_set_line_width(cr, 1);
    CRenderEngine::SetColor(cr, 0xB3FFFFFF);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}
