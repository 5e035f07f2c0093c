/*
 * Keeps a text with its style flags, font, colours and padding, measures it for the layout and
 * draws it through CRenderEngine. The DT_* bits in m_uTextStyle are shared by measuring, drawing
 * and EstimateSize, so a changed flag affects all three. Changes of font, padding or auto width
 * ask the parent for a new layout, while SetTextStyle and SetTextColor only repaint.
 */
#include "kit/ui/label.h"

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/render.h"

using namespace kitui;

CLabelUI::CLabelUI() : m_uTextStyle(DT_VCENTER | DT_SINGLELINE) {}

void CLabelUI::SetText(const std::wstring& text) {
  if (text == m_sText) return;
  CControlUI::SetText(text);
  // With auto width off, EstimateSize does not depend on the text, so no new layout is needed.
  if (m_bAutoCalcWidth) NeedParentUpdate();
}

void CLabelUI::SetTextStyle(UINT style) {
  m_uTextStyle = style;
  Invalidate();
}

void CLabelUI::SetTextColor(DWORD color) {
  m_dwTextColor = color;
  Invalidate();
}

void CLabelUI::SetFont(int font) {
  m_iFont = font;
  NeedParentUpdate();
}

void CLabelUI::SetTextPadding(RECT padding) {
  m_rcTextPadding = padding;
  NeedParentUpdate();
}

void CLabelUI::SetAutoCalcWidth(bool autoCalc) {
  m_bAutoCalcWidth = autoCalc;
  NeedParentUpdate();
}

SIZE CLabelUI::MeasureText(int maxWidth) const {
  // maxWidth limits the text alone; the padding is added to the result afterwards.
  SIZE sz = CRenderEngine::GetTextSize(m_pManager, m_sText, m_iFont, m_uTextStyle, maxWidth);
  return {sz.cx + m_rcTextPadding.left + m_rcTextPadding.right,
          sz.cy + m_rcTextPadding.top + m_rcTextPadding.bottom};
}

SIZE CLabelUI::EstimateSize(SIZE available) {
  SIZE sz = m_cxyFixed;
  if (m_bAutoCalcWidth) sz.cx = MeasureText().cx;
  // Only a single-line label takes its height from the font: font height 16 with padding 2 above
  // and below gives 16 + 4 + 2 + 2 = 24. A wrapping text without a fixed height reports 0.
  if (sz.cy == 0 && (m_uTextStyle & DT_SINGLELINE)) {
    const TFontInfo* font = m_pManager ? m_pManager->GetFontInfo(m_iFont) : FallbackFont();
    sz.cy = font->height + 4 + m_rcTextPadding.top + m_rcTextPadding.bottom;
  }
  (void)available;
  return sz;
}

void CLabelUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Searched with find, so one value can set both directions: "right bottom" clears DT_CENTER and
  // DT_VCENTER and sets DT_RIGHT and DT_BOTTOM. Left and top have no bit of their own and are
  // reached by clearing the others.
  if (name == L"align") {
    if (value.find(L"left") != std::wstring::npos) m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
    if (value.find(L"center") != std::wstring::npos) {
      m_uTextStyle &= ~DT_RIGHT;
      m_uTextStyle |= DT_CENTER;
    }
    if (value.find(L"right") != std::wstring::npos) {
      m_uTextStyle &= ~DT_CENTER;
      m_uTextStyle |= DT_RIGHT;
    }
    if (value.find(L"top") != std::wstring::npos) m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
    if (value.find(L"vcenter") != std::wstring::npos) {
      m_uTextStyle &= ~DT_BOTTOM;
      m_uTextStyle |= DT_VCENTER;
    }
    if (value.find(L"bottom") != std::wstring::npos) {
      m_uTextStyle &= ~DT_VCENTER;
      m_uTextStyle |= DT_BOTTOM;
    }
    Invalidate();
  } else if (name == L"valign") {
    m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
    if (value == L"vcenter" || value == L"center") m_uTextStyle |= DT_VCENTER;
    else if (value == L"bottom") m_uTextStyle |= DT_BOTTOM;
  } else if (name == L"endellipsis") {
    if (ParseBool(value)) m_uTextStyle |= DT_END_ELLIPSIS;
    else m_uTextStyle &= ~DT_END_ELLIPSIS;
  } else if (name == L"wordbreak" || name == L"multiline") {
    // The two flags are swapped together, since EstimateSize reads DT_SINGLELINE to decide whether
    // the font gives the height.
    if (ParseBool(value)) {
      m_uTextStyle &= ~DT_SINGLELINE;
      m_uTextStyle |= DT_WORDBREAK;
    } else {
      m_uTextStyle &= ~DT_WORDBREAK;
      m_uTextStyle |= DT_SINGLELINE;
    }
  } else if (name == L"font") SetFont(ParseInt(value));
  else if (name == L"textcolor") SetTextColor(ParseColor(value));
  else if (name == L"disabledtextcolor") SetDisabledTextColor(ParseColor(value));
  else if (name == L"textpadding") SetTextPadding(ParseRect(value));
  else if (name == L"autocalcwidth" || name == L"autowidth") SetAutoCalcWidth(ParseBool(value));
  else CControlUI::SetAttribute(name, value);
}

RECT CLabelUI::TextRect() const {
  return {m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
          m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
}

std::wstring CLabelUI::GetDrawnText() const {
  return CRenderEngine::GetDrawnText(m_pManager, TextRect(), m_sText, m_iFont, m_uTextStyle);
}

void CLabelUI::PaintTextIn(cairo_t* cr, DWORD color) {
  if (m_sText.empty()) return;
  CRenderEngine::DrawText(cr, m_pManager, TextRect(), m_sText, color, m_iFont, m_uTextStyle);
}

void CLabelUI::PaintText(cairo_t* cr) {
  // A colour of 0 means "not set" and falls back to the manager's default, or to opaque black
  // without a manager. A disabled label with neither its own nor a manager's disabled colour keeps
  // the normal one.
  DWORD color = m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000);
  if (!IsEnabled())
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor
                                  : (m_pManager ? m_pManager->GetDefaultDisabledColor() : color);
  PaintTextIn(cr, color);
}

// Assigns rather than adds, which drops the base's DT_SINGLELINE and DT_VCENTER.
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
