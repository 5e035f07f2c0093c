/*
 * Turns mouse and key events into button state, and that state into pictures and text colours.
 * DoEvent keeps m_bHot and m_bPushed up to date and asks for a repaint; the paint methods read the
 * flags later and choose what to draw. A completed click or key press goes through the virtual
 * Activate, where an option adds its change of selection to the button's notification. Grouped
 * options find each other through the manager's list for their group name, so joining and leaving
 * that list has to keep step with m_sGroupName and the option's lifetime.
 */
#include "kit/ui/button.h"

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"

using namespace kitui;

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

// Without a manager nothing is sent, yet the result is still true; COptionUI::Activate uses the
// result to decide whether the selection may change.
bool CButtonUI::Activate() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
  // Relies on the numeric order of the event types: those strictly between the two bounds go to
  // the parent, while a mouse move itself still reaches the switch below.
  if (!m_bMouseEnabled && event.Type > UIEVENT_MOUSEMOVE && event.Type < UIEVENT_SCROLLWHEEL) {
    if (m_pParent) m_pParent->DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled() && m_rcItem.Contains(event.ptMouse)) {
        m_bPushed = true;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // While the button is held, m_bHot follows the pointer in and out, but m_bPushed stays set
      // so that returning before the release still counts as a click.
      if (m_bPushed) {
        const bool inside = m_rcItem.Contains(event.ptMouse);
        if (inside != m_bHot) {
          m_bHot = inside;
          Invalidate();
        }
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_bPushed) {
        // Cleared before Activate, so the button is no longer pushed when its click is sent. A
        // release outside the rectangle ends the press without a click.
        m_bPushed = false;
        Invalidate();
        if (m_rcItem.Contains(event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_bHot = true;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSELEAVE:
      m_bHot = false;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) Activate();
      else CLabelUI::DoEvent(event);
      return;
    default:
      CLabelUI::DoEvent(event);
  }
}

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"normalimage") SetNormalImage(value);
  else if (name == L"hotimage") SetHotImage(value);
  else if (name == L"pushedimage") SetPushedImage(value);
  else if (name == L"focusedimage") m_sFocusedImage = value;
  else if (name == L"disabledimage") SetDisabledImage(value);
  else if (name == L"foreimage") SetForeImage(value);
  else if (name == L"hotforeimage") m_sHotForeImage = value;
  else if (name == L"hottextcolor") m_dwHotTextColor = ParseColor(value);
  else if (name == L"pushedtextcolor") m_dwPushedTextColor = ParseColor(value);
  else if (name == L"focusedtextcolor") m_dwFocusedTextColor = ParseColor(value);
  else if (name == L"hotbkcolor") m_dwHotBkColor = ParseColor(value);
  else if (name == L"pushedbkcolor") m_dwPushedBkColor = ParseColor(value);
  else CLabelUI::SetAttribute(name, value);
}

void CButtonUI::PaintStatusImage(cairo_t* cr) {
  // The state order is disabled, pushed, hot, focused. A state without its own picture falls back
  // to the normal one, so a pushed button with no pushed picture does not borrow the hot picture.
  const std::wstring* image = &m_sNormalImage;
  if (!IsEnabled()) {
    if (!m_sDisabledImage.empty()) image = &m_sDisabledImage;
  } else if (m_bPushed) {
    if (m_dwPushedBkColor) CRenderEngine::DrawColor(cr, m_rcItem, m_dwPushedBkColor);
    if (!m_sPushedImage.empty()) image = &m_sPushedImage;
  } else if (m_bHot) {
    if (m_dwHotBkColor) CRenderEngine::DrawColor(cr, m_rcItem, m_dwHotBkColor);
    if (!m_sHotImage.empty()) image = &m_sHotImage;
  } else if (m_bFocused && !m_sFocusedImage.empty()) {
    image = &m_sFocusedImage;
  }
  if (!image->empty()) DrawImage(cr, *image);
  const std::wstring& fore = m_bHot && !m_sHotForeImage.empty() ? m_sHotForeImage : m_sForeImage;
  if (!fore.empty()) DrawImage(cr, fore);
}

void CButtonUI::PaintText(cairo_t* cr) {
  // Zero means "not set" for these colours. Unlike the pictures, an unset pushed colour lets the
  // tests go on, so a button both pushed and hot can take the hot colour.
  DWORD color = m_dwTextColor ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000);
  if (!IsEnabled()) {
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor
                                  : (m_pManager ? m_pManager->GetDefaultDisabledColor() : color);
  } else if (m_bPushed && m_dwPushedTextColor) {
    color = m_dwPushedTextColor;
  } else if (m_bHot && m_dwHotTextColor) {
    color = m_dwHotTextColor;
  } else if (m_bFocused && m_dwFocusedTextColor) {
    color = m_dwFocusedTextColor;
  }
  PaintTextIn(cr, color);
}

// The group list holds plain pointers that Selected walks, so the option must leave it before it
// is gone.
COptionUI::~COptionUI() {
  if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CButtonUI::SetManager(manager, parent, init);
  // A group name set before there was a manager is registered here, after the base call has stored
  // the manager.
  if (init && manager && !m_sGroupName.empty()) manager->AddOptionGroup(m_sGroupName, this);
}

void COptionUI::SetGroup(const std::wstring& group) {
  if (group == m_sGroupName) return;
  // Must run before m_sGroupName changes, because the old list is found by the old name.
  if (m_pManager && !m_sGroupName.empty()) m_pManager->RemoveOptionGroup(m_sGroupName, this);
  m_sGroupName = group;
  if (m_pManager && !m_sGroupName.empty()) m_pManager->AddOptionGroup(m_sGroupName, this);
  Selected(m_bSelected, false);
}

void COptionUI::Selected(bool selected, bool notify) {
  if (m_bSelected == selected) return;
  m_bSelected = selected;
  Invalidate();
  if (!m_pManager) return;
  if (!m_sGroupName.empty()) {
    // An option losing its selection inside a group stops here silently. If A is selected and B
    // gets Selected(true), B calls A.Selected(false), A returns here, and B alone sends the
    // notification.
    if (!m_bSelected) return;
    // Walks a copy, so a change to the group during the calls cannot invalidate the loop.
    if (auto* group = m_pManager->GetOptionGroup(m_sGroupName))
      for (CControlUI* other : std::vector<CControlUI*>(*group))
        if (other != this) static_cast<COptionUI*>(other)->Selected(false, notify);
  }
  if (notify) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
}

bool COptionUI::Activate() {
  // The click is sent before the selection changes. Activating a selected option in a group leaves
  // it selected; outside a group it toggles.
  if (!CButtonUI::Activate()) return false;
  if (!m_sGroupName.empty()) Selected(true);
  else Selected(!m_bSelected);
  return true;
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"group") SetGroup(value);
  else if (name == L"selected") Selected(ParseBool(value), false);
  else if (name == L"selectedimage") m_sSelectedImage = value;
  else if (name == L"selectedhotimage") m_sSelectedHotImage = value;
  else if (name == L"selectedforeimage") m_sSelectedForeImage = value;
  else if (name == L"selectedtextcolor") m_dwSelectedTextColor = ParseColor(value);
  else if (name == L"selectedbkcolor") m_dwSelectedBkColor = ParseColor(value);
  else CButtonUI::SetAttribute(name, value);
}

void COptionUI::PaintStatusImage(cairo_t* cr) {
  if (!m_bSelected) {
    CButtonUI::PaintStatusImage(cr);
    return;
  }
  if (m_dwSelectedBkColor) CRenderEngine::DrawColor(cr, m_rcItem, m_dwSelectedBkColor);
  const std::wstring& image = m_bHot && !m_sSelectedHotImage.empty() ? m_sSelectedHotImage : m_sSelectedImage;
  // The button's own picture is the fallback when the selected one is unset or cannot be drawn.
  // When the selected picture does draw, the ordinary fore image is left out too.
  if (image.empty() || !DrawImage(cr, image)) CButtonUI::PaintStatusImage(cr);
  if (!m_sSelectedForeImage.empty()) DrawImage(cr, m_sSelectedForeImage);
}

void COptionUI::PaintText(cairo_t* cr) {
  if (m_bSelected && m_dwSelectedTextColor && IsEnabled()) PaintTextIn(cr, m_dwSelectedTextColor);
  else CButtonUI::PaintText(cr);
}
