/*
 * Keeps a value within a range and paints the fore picture over the matching share of the item.
 * Changes to either limit go back through SetValue, which holds the value inside the range and
 * asks for a repaint when it moves. Attributes from a layout take the same setters, and unknown
 * names pass to the label.
 */
#include "kit/ui/progress.h"

#include <algorithm>

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/render.h"

using namespace kitui;

void CProgressUI::SetMinValue(int min) {
  m_nMin = min;
  SetValue(m_nValue);
}

void CProgressUI::SetMaxValue(int max) {
  m_nMax = max;
  SetValue(m_nValue);
}

void CProgressUI::SetValue(int value) {
  // std::clamp needs its low bound not above its high one. With min 50 and max still 10, the upper
  // bound becomes 50 and so does the value.
  value = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
  if (value == m_nValue) return;
  m_nValue = value;
  Invalidate();
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"foreimage") SetForeImage(value);
  else if (name == L"min") SetMinValue(ParseInt(value));
  else if (name == L"max") SetMaxValue(ParseInt(value));
  else if (name == L"value") SetValue(ParseInt(value));
  else if (name == L"hor") m_bHorizontal = ParseBool(value);
  else CLabelUI::SetAttribute(name, value);
}

void CProgressUI::PaintStatusImage(cairo_t* cr) {
  if (m_nMax <= m_nMin || m_sForeImage.empty()) return;
  RECT part = m_rcItem;
  // An item 200 wide with range 0 to 100 and value 25 fills 200 * 25 / 100 = 50 pixels from the
  // left; a vertical bar fills upwards from the bottom.
  const long span = m_nMax - m_nMin, done = m_nValue - m_nMin;
  if (m_bHorizontal) part.right = part.left + static_cast<int>(m_rcItem.Width() * done / span);
  else part.top = part.bottom - static_cast<int>(m_rcItem.Height() * done / span);
  if (part.IsEmpty()) return;
  cairo_save(cr);
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
    CRenderEngine::RoundRectPath(cr, part, m_cxyBorderRound.cx, m_cxyBorderRound.cy);
  else
    cairo_rectangle(cr, part.left, part.top, part.Width(), part.Height());
  cairo_clip(cr);
  CRenderEngine::DrawImageString(cr, m_pManager, part, m_sForeImage);
  cairo_restore(cr);
}
