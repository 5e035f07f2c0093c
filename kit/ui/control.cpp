/*
 * Supplies the state and default behaviour shared by the controls: position, size limits,
 * visibility, focus, attributes and the order of painting. Setters store a value and then either
 * repaint the control or, when its place or size is affected, ask the manager for a new layout.
 * Nothing is placed at once; a layout later reads the limits and calls SetPos. Events a control
 * does not handle climb the m_pParent chain. Most calls work without a manager, in which case
 * state changes but no repaint or layout is requested.
 */
#include "kit/ui/control.h"

#include <algorithm>

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/render.h"

using namespace kitui;

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Derived parts are already destroyed at this point, so virtual calls made on the control from
  // here would reach the versions in this class.
  if (m_pManager) m_pManager->ReapControl(this);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  m_pManager = manager;
  m_pParent = parent;
  // Both pointers are stored first, so DoInit can use the manager and the parent.
  if (init && manager) DoInit();
}

std::wstring CControlUI::GetVirtualWnd() const {
  // A control's own name wins; otherwise the nearest ancestor that has one supplies it, and the
  // result is empty if none does.
  if (!m_sVirtualWnd.empty()) return m_sVirtualWnd;
  return m_pParent ? m_pParent->GetVirtualWnd() : std::wstring();
}

void CControlUI::SetText(const std::wstring& text) {
  if (m_sText == text) return;
  m_sText = text;
  Invalidate();
}

void CControlUI::SetBkColor(DWORD color) {
  m_dwBackColor = color;
  Invalidate();
}

void CControlUI::SetBkImage(const std::wstring& image) {
  if (m_sBkImage == image) return;
  m_sBkImage = image;
  Invalidate();
}

void CControlUI::SetBorderColor(DWORD color) {
  m_dwBorderColor = color;
  Invalidate();
}

void CControlUI::SetBorderSize(int size) {
  m_nBorderSize = size;
  Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
  m_cxyBorderRound = round;
  Invalidate();
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
  // An inverted rectangle collapses to an empty one: left 50 with right 40 becomes right 50, so
  // widths and heights never go negative.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  // The old area is repainted as well as the new one, otherwise the control would leave its
  // picture behind when it moves. Containers pass false for the children they place.
  if (needInvalidate && m_pManager) m_pManager->Invalidate(m_rcItem);
  m_rcItem = rc;
  if (needInvalidate && m_pManager) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::SetPadding(RECT padding) {
  m_rcPadding = padding;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE xy) {
  m_cXY = xy;
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  // Negative sizes are ignored and keep the old value. Zero is accepted and means "not fixed",
  // which the linear layouts take as a request to stretch.
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetFloat(bool floating) {
  m_bFloat = floating;
  NeedParentUpdate();
}

// The space on offer is ignored here; an override may use it, for example to measure wrapped text.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

void CControlUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  const bool wasShown = IsVisible();
  m_bVisible = visible;
  // Compares the resulting visibility, so switching the control's own flag under a hidden parent
  // does not cause a layout.
  if (IsVisible() != wasShown) NeedParentUpdate();
  // A hidden control must not keep the focus, or key input would go to something the user cannot
  // see.
  if (!IsVisible() && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetInternVisible(bool visible) {
  // Asks for no layout itself; the container that passes its visibility down makes that request.
  m_bInternVisible = visible;
  if (!IsVisible() && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
  if (m_bEnabled == enabled) return;
  m_bEnabled = enabled;
  Invalidate();
}

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

CControlUI* CControlUI::FindControlByName(const std::wstring& name) {
  return name == m_sName ? this : nullptr;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
  // Unlike the container's version, this does not test m_bEnabled: a disabled control still takes
  // the mouse instead of letting it through to what lies below.
  if (!IsVisible() || !m_bMouseEnabled || !m_rcItem.Contains(pt)) return nullptr;
  return this;
}

void CControlUI::Invalidate() {
  if (m_pManager && IsVisible()) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  if (m_pManager) m_pManager->NeedUpdate();
  Invalidate();
}

void CControlUI::NeedParentUpdate() {
  if (m_pManager) {
    m_pManager->NeedUpdate();
    // Repaints without naming a rectangle, because a new size or place can move siblings outside
    // this control's own area.
    m_pManager->Invalidate();
  }
}

void CControlUI::DoEvent(TEventUI& event) {
  // Focus events stop here. Passing them up would mark the parents as focused too.
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    Invalidate();
    return;
  }
  // This is how a wheel turn over a child reaches the container that scrolls. At the root, which
  // has no parent, the event is dropped.
  if (m_pParent) m_pParent->DoEvent(event);
}

static CursorKind ParseCursor(const std::wstring& v) {
  if (v == L"hand") return CursorKind::Hand;
  if (v == L"ibeam") return CursorKind::IBeam;
  if (v == L"wait") return CursorKind::Wait;
  if (v == L"sizeall") return CursorKind::SizeAll;
  if (v == L"sizewe") return CursorKind::SizeWE;
  if (v == L"sizens") return CursorKind::SizeNS;
  return CursorKind::Arrow;
}

// The end of the chain for derived classes, which try their own names first; a name unknown here
// too is ignored.
void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"name") SetName(value);
  else if (name == L"pos") {
    RECT rc = ParseRect(value);
    SetFixedXY({rc.left, rc.top});
    // Left 10, top 20, right 110, bottom 60 gives a size of 100 by 40. With right and bottom at 0
    // the differences are not positive, so the position is set and any earlier size is kept.
    if (rc.right - rc.left > 0) SetFixedWidth(rc.right - rc.left);
    if (rc.bottom - rc.top > 0) SetFixedHeight(rc.bottom - rc.top);
  } else if (name == L"float") SetFloat(ParseBool(value));
  else if (name == L"padding") SetPadding(ParseRect(value));
  else if (name == L"width") SetFixedWidth(ParseInt(value));
  else if (name == L"height") SetFixedHeight(ParseInt(value));
  else if (name == L"minwidth") SetMinWidth(ParseInt(value));
  else if (name == L"maxwidth") SetMaxWidth(ParseInt(value));
  else if (name == L"minheight") SetMinHeight(ParseInt(value));
  else if (name == L"maxheight") SetMaxHeight(ParseInt(value));
  else if (name == L"bkcolor" || name == L"bkcolor1") SetBkColor(ParseColor(value));
  else if (name == L"bordercolor") SetBorderColor(ParseColor(value));
  else if (name == L"focusbordercolor") m_dwFocusBorderColor = ParseColor(value);
  else if (name == L"bordersize") SetBorderSize(ParseInt(value));
  else if (name == L"borderround") SetBorderRound(ParseSize(value));
  else if (name == L"bkimage") SetBkImage(value);
  else if (name == L"text") SetText(value);
  else if (name == L"tooltip") SetToolTip(value);
  else if (name == L"userdata") SetUserData(value);
  else if (name == L"visible") SetVisible(ParseBool(value));
  else if (name == L"enabled") SetEnabled(ParseBool(value));
  else if (name == L"mouse") SetMouseEnabled(ParseBool(value));
  else if (name == L"cursor") m_cursor = ParseCursor(value);
  else if (name == L"virtualwnd") SetVirtualWnd(value);
}

void CControlUI::ApplyAttributeList(const std::wstring& list) {
  // Applied one by one through the virtual SetAttribute, so when two attributes set the same
  // value, such as pos and width, the later one wins.
  for (auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

void CControlUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  // rcPaint serves just to skip controls outside it; the drawing below is not clipped to it, so a
  // caller needing that sets the clip first, as CContainerUI::DoPaint does.
  if (IntersectRects(rcPaint, m_rcItem).IsEmpty()) return;
  cairo_save(cr);
  const bool round = m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0;
  if (round) {
    CRenderEngine::RoundRectPath(cr, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy);
    cairo_clip(cr);
  }
  // The order is the stacking: each step covers the ones before it, and the border comes last so
  // that pictures and text do not hide it.
  PaintBkColor(cr);
  PaintBkImage(cr);
  PaintStatusImage(cr);
  PaintText(cr);
  PaintBorder(cr);
  cairo_restore(cr);
}

void CControlUI::PaintBkColor(cairo_t* cr) { CRenderEngine::DrawColor(cr, m_rcItem, m_dwBackColor); }

void CControlUI::PaintBkImage(cairo_t* cr) {
  if (!m_sBkImage.empty()) DrawImage(cr, m_sBkImage);
}

void CControlUI::PaintBorder(cairo_t* cr) {
  // The focus colour replaces the ordinary one only if it is set; the border size stays the same,
  // so focus does not shift anything.
  DWORD color = m_bFocused && m_dwFocusBorderColor ? m_dwFocusBorderColor : m_dwBorderColor;
  CRenderEngine::DrawBorder(cr, m_rcItem, m_nBorderSize, color, m_cxyBorderRound);
}

bool CControlUI::DrawImage(cairo_t* cr, const std::wstring& image) {
  // The result tells whether the picture was drawn, which lets COptionUI::PaintStatusImage fall
  // back to another one.
  return CRenderEngine::DrawImageString(cr, m_pManager, m_rcItem, image);
}
