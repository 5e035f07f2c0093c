/*
 * Owns child controls and gives them their rectangles, visibility, events and painting. Changes to
 * children, insets or scroll position only request an update; SetPos then places the children,
 * with each layout class supplying its own version. The vertical layout also records the content
 * height, from which InnerRect, GetScrollRange and ThumbRect derive the scroll bar, so those
 * answers are as fresh as the last layout. Painting and hit testing share the same geometry:
 * children in the flow are confined to the inner rectangle, floating ones to the whole container.
 * Tabs build on this by hiding all children but the selected one.
 */
#include "kit/ui/container.h"

#include <algorithm>

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"

using namespace kitui;

namespace {

// The lower bound wins when the bounds cross: 50 with lo 30 and hi 10 gives 30.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

CContainerUI::~CContainerUI() {
  for (CControlUI* item : m_items) delete item;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  auto it = std::find(m_items.begin(), m_items.end(), control);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, static_cast<int>(m_items.size())); }

// An index equal to the count appends. On success the container owns the control and will delete
// it; on false the ownership stays with the caller.
bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (!control || index < 0 || index > static_cast<int>(m_items.size())) return false;
  m_items.insert(m_items.begin() + index, control);
  control->SetManager(m_pManager, this, m_pManager != nullptr);
  // A control joining a hidden container must be told, since visibility is otherwise passed down
  // only when it changes.
  if (!IsVisible()) control->SetInternVisible(false);
  NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  return index >= 0 && RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
  // The qualified call bypasses overrides of GetItemAt, so the index refers to m_items, the same
  // vector that is erased from below.
  CControlUI* control = CContainerUI::GetItemAt(index);
  if (!control) return false;
  // Taken out of the list before the delete, so the list holds no dying child while its destructor
  // runs.
  m_items.erase(m_items.begin() + index);
  delete control;
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // The swap leaves m_items empty while the destructors run, so nothing they reach can walk over
  // deleted children.
  items.swap(m_items);
  for (CControlUI* item : items) delete item;
  m_scrollY = 0;
  NeedUpdate();
}

void CContainerUI::SetInset(RECT inset) {
  m_rcInset = inset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  m_iChildPadding = padding;
  NeedUpdate();
}

// Content 500 high in an inner height of 300 gives a range of 200. While m_contentHeight is still
// 0, as in a container whose layout does not set it, the range is 0 and scrolling is off.
int CContainerUI::GetScrollRange() const {
  return std::max(0, m_contentHeight - InnerRect().Height());
}

void CContainerUI::SetScrollPos(int y) {
  y = Clamp(y, 0, GetScrollRange());
  if (y == m_scrollY) return;
  m_scrollY = y;
  // The scroll position is built into the children's rectangles by the layout, so moving it takes
  // a new layout and not just a repaint.
  NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // Children are attached before the container itself, so with init set their DoInit runs before
  // the container's. Nested containers repeat this for their own children.
  for (CControlUI* item : m_items) item->SetManager(manager, this, init);
  CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible) {
  if (m_bVisible == visible) return;
  CControlUI::SetVisible(visible);
  // Passes down the container's resulting visibility through the separate inner flag, leaving each
  // child's own m_bVisible as it was set.
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

RECT CContainerUI::InnerRect() const {
  RECT rc{m_rcItem.left + m_rcInset.left, m_rcItem.top + m_rcInset.top,
          m_rcItem.right - m_rcInset.right, m_rcItem.bottom - m_rcInset.bottom};
  // The bar narrows the width but not the height, so GetScrollRange can use this height without
  // depending on whether the bar is shown.
  if (m_bVScroll && m_contentHeight > rc.Height()) rc.right -= m_scrollBarWidth;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CContainerUI::SetFloatPos(CControlUI* control) {
  // Floats are placed from the outer rectangle, so neither the inset nor the scroll position moves
  // them. With the container's left at 100, an x of 10 and a width of 50, the child spans 110 to
  // 160. An estimated size of 0 does not stretch here; it becomes the minimum size.
  RECT inner = m_rcItem;
  SIZE xy = control->GetFixedXY();
  SIZE sz = control->EstimateSize({inner.Width(), inner.Height()});
  int cx = sz.cx, cy = sz.cy;
  cx = Clamp(cx, control->GetMinWidth(), control->GetMaxWidth());
  cy = Clamp(cy, control->GetMinHeight(), control->GetMaxHeight());
  control->SetPos({inner.left + xy.cx, inner.top + xy.cy, inner.left + xy.cx + cx, inner.top + xy.cy + cy}, false);
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  RECT inner = InnerRect();
  // In a plain container each child in the flow gets the same full rectangle, so visible siblings
  // overlap. Hidden children keep their old rectangle.
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) SetFloatPos(item);
    else item->SetPos(inner, false);
  }
}

CControlUI* CContainerUI::FindControlByName(const std::wstring& name) {
  if (name == m_sName) return this;
  for (CControlUI* item : m_items)
    if (CControlUI* found = item->FindControlByName(name)) return found;
  return nullptr;
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
  // A disabled container takes the mouse from everything inside it.
  if (!IsVisible() || !m_bEnabled || !m_rcItem.Contains(pt)) return nullptr;
  const RECT inner = InnerRect();
  // Runs backwards because later children are painted over earlier ones, so the topmost is hit
  // first.
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    CControlUI* item = *it;
    // Matches the clipping in DoPaint: a child scrolled partly out of the inner rectangle cannot
    // be hit where it is not drawn.
    if (!item->IsFloat() && !inner.Contains(pt)) continue;
    if (CControlUI* hit = item->FindControlAt(pt)) return hit;
  }
  // With the mouse switched off the container lets the point through, and its parent goes on to
  // the siblings below.
  return m_bMouseEnabled ? this : nullptr;
}

void CContainerUI::DoEvent(TEventUI& event) {
  // Events unhandled by a child arrive here through CControlUI::DoEvent. A container with nothing
  // to scroll passes the wheel on to its own parent, so an outer scrolling container can use it.
  const bool scrollable = m_bVScroll && GetScrollRange() > 0;
  if (event.Type == UIEVENT_SCROLLWHEEL && scrollable) {
    const int delta = GET_WHEEL_DELTA_WPARAM(event.wParam);
    // One wheel notch moves 60 pixels: a delta of -240 is two notches and adds 120 to the
    // position.
    SetScrollPos(m_scrollY - delta / WHEEL_DELTA * 3 * 20);
    return;
  }
  // The bar beside the content: drag the thumb, or click above or below it for a page.
  if (event.Type == UIEVENT_BUTTONDOWN && scrollable && event.ptMouse.x >= InnerRect().right) {
    const RECT thumb = ThumbRect();
    if (event.ptMouse.y < thumb.top) {
      SetScrollPos(m_scrollY - InnerRect().Height());
    } else if (event.ptMouse.y >= thumb.bottom) {
      SetScrollPos(m_scrollY + InnerRect().Height());
    } else {
      m_bThumbDragging = true;
      // Keeps the press point and the position at that moment. Each move is worked out from these
      // two and not from the previous move, so rounding does not add up during a drag.
      m_thumbDragFrom = event.ptMouse.y;
      m_thumbDragStartPos = m_scrollY;
    }
    return;
  }
  if (event.Type == UIEVENT_MOUSEMOVE && m_bThumbDragging) {
    const int travel = InnerRect().Height() - ThumbRect().Height();
    // Scales thumb travel to scroll range. With an inner height of 200 and content of 800, the
    // thumb is 50, the travel 150 and the range 600, so dragging 30 pixels scrolls by 120.
    if (travel > 0) SetScrollPos(m_thumbDragStartPos + (event.ptMouse.y - m_thumbDragFrom) * GetScrollRange() / travel);
    return;
  }
  if (event.Type == UIEVENT_BUTTONUP && m_bThumbDragging) {
    m_bThumbDragging = false;
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::DoPaint(cairo_t* cr, const RECT& rcPaint) {
  const RECT area = IntersectRects(rcPaint, m_rcItem);
  if (area.IsEmpty()) return;
  CControlUI::DoPaint(cr, rcPaint);
  cairo_save(cr);
  // CControlUI::DoPaint has already restored its own clip, so the rounded corners must be set
  // again to keep children inside them.
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    CRenderEngine::RoundRectPath(cr, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy);
    cairo_clip(cr);
  }
  cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
  cairo_clip(cr);
  const RECT inner = IntersectRects(area, InnerRect());
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      item->DoPaint(cr, area);
      continue;
    }
    if (inner.IsEmpty()) continue;
    cairo_save(cr);
    // Children in the flow are cut at the inner rectangle, which hides what is scrolled out and
    // keeps them off the scroll bar. Floats skip this clip and may cover the inset.
    cairo_rectangle(cr, inner.left, inner.top, inner.Width(), inner.Height());
    cairo_clip(cr);
    item->DoPaint(cr, inner);
    cairo_restore(cr);
  }
  cairo_restore(cr);
  // Painted after the restore, so the thumb lies above the children and outside their clips.
  PaintScrollBar(cr);
}

RECT CContainerUI::ThumbRect() const {
  if (!m_bVScroll || GetScrollRange() <= 0) return {};
  const RECT inner = InnerRect();
  const int track = inner.Height();
  // The thumb's share of the track equals the visible share of the content, but at least 20 pixels
  // so it can be grabbed, and at most the track itself.
  const int thumb = std::min(track, std::max(20, track * track / std::max(1, m_contentHeight)));
  // The inverse of the drag calculation in DoEvent; the two must change together or the thumb
  // drifts from the pointer.
  const int top = inner.top + (track - thumb) * m_scrollY / std::max(1, GetScrollRange());
  return {inner.right, top, inner.right + m_scrollBarWidth, top + thumb};
}

void CContainerUI::PaintScrollBar(cairo_t* cr) {
  const RECT rc = ThumbRect();
  if (rc.IsEmpty()) return;
  if (m_sScrollThumbImage.empty() ||
      !CRenderEngine::DrawImageString(cr, m_pManager, rc, m_sScrollThumbImage)) {
    CRenderEngine::SetColor(cr, 0x66000000);
    CRenderEngine::RoundRectPath(cr, rc, m_scrollBarWidth, m_scrollBarWidth);
    cairo_fill(cr);
  }
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"inset") SetInset(ParseRect(value));
  else if (name == L"childpadding") SetChildPadding(ParseInt(value));
  else if (name == L"vscrollbar") m_bVScroll = ParseBool(value);
  else if (name == L"vscrollbarstyle") {
    // The value is itself an attribute list, so it is parsed a second time; keys other than these
    // two are ignored.
    for (auto& [key, v] : ParseAttributeList(value)) {
      if (key == L"width") m_scrollBarWidth = ParseInt(v);
      else if (key == L"thumbnormalimage") m_sScrollThumbImage = v;
    }
  } else CControlUI::SetAttribute(name, value);
}

namespace {

// One axis of a linear layout. Fixed sizes are taken first; the stretching children share the
// rest, and the last of them takes what rounding left over.
struct Slot {
  CControlUI* item;
  SIZE size;  // as estimated; 0 on the main axis means "stretch"
  RECT pad;
};

std::vector<int> MainAxisSizes(const std::vector<Slot>& slots, bool vertical, int avail, int childPadding) {
  // These helpers pick the axis, so the same code yields heights for a column and widths for a
  // row.
  auto lead = [&](const Slot& s) { return vertical ? s.pad.top : s.pad.left; };
  auto trail = [&](const Slot& s) { return vertical ? s.pad.bottom : s.pad.right; };
  auto want = [&](const Slot& s) { return vertical ? s.size.cy : s.size.cx; };
  auto lo = [&](const Slot& s) { return vertical ? s.item->GetMinHeight() : s.item->GetMinWidth(); };
  auto hi = [&](const Slot& s) { return vertical ? s.item->GetMaxHeight() : s.item->GetMaxWidth(); };
  const size_t n = slots.size();
  std::vector<int> fixedAfter(n + 1, 0);
  int adjustables = 0, fixed = 0;
  for (size_t i = n; i-- > 0;) {
    const Slot& s = slots[i];
    // A stretching child counts with its padding alone; its size comes out of what remains.
    const int own = (want(s) ? Clamp(want(s), lo(s), hi(s)) : 0) + lead(s) + trail(s);
    fixedAfter[i] = fixedAfter[i + 1] + own + (i + 1 < n ? childPadding : 0);
    fixed += own;
    if (!want(s)) ++adjustables;
  }
  if (n > 1) fixed += static_cast<int>(n - 1) * childPadding;
  // Falls to 0 when the fixed parts already exceed the space. Three stretching children in 100
  // pixels without padding share 33 each, and the last takes 34.
  const int expand = adjustables ? std::max(0, (avail - fixed) / adjustables) : 0;
  std::vector<int> sizes(n);
  int used = 0, seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const Slot& s = slots[i];
    int size = want(s);
    if (size == 0) {
      size = ++seen == adjustables ? std::max(0, avail - used - lead(s) - trail(s) - fixedAfter[i + 1])
                                   : expand;
    }
    // Limits apply after sharing, and "used" counts the limited size. With two stretching children
    // in 100 pixels, a first one with minimum 70 takes 70 instead of 50, leaving 30 for the last.
    sizes[i] = Clamp(size, lo(s), hi(s));
    used += lead(s) + sizes[i] + trail(s) + childPadding;
  }
  return sizes;
}

}  // namespace

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
  CControlUI::SetPos(rc, needInvalidate);
  // Lay out without a scroll bar first; reserve it only when the content overflows.
  for (int pass = 0; pass < 2; ++pass) {
    // Uses m_contentHeight from the previous layout, so on a later call the bar's width may
    // already be taken off in the first pass.
    const RECT inner = InnerRect();
    const SIZE avail{inner.Width(), inner.Height()};
    std::vector<Slot> slots;
    for (CControlUI* item : m_items) {
      if (!item->IsVisible()) continue;
      if (item->IsFloat()) SetFloatPos(item);
      else slots.push_back({item, item->EstimateSize(avail), item->GetPadding()});
    }
    const std::vector<int> heights = MainAxisSizes(slots, true, avail.cy, m_iChildPadding);
    // Starting above the inner top by the scroll position is what moves the content; "needed" is
    // summed without that offset.
    int y = inner.top - m_scrollY, needed = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
      const Slot& s = slots[i];
      int cx = s.size.cx ? s.size.cx : avail.cx - s.pad.left - s.pad.right;
      cx = Clamp(std::max(cx, 0), s.item->GetMinWidth(), s.item->GetMaxWidth());
      s.item->SetPos({inner.left + s.pad.left, y + s.pad.top, inner.left + s.pad.left + cx,
                      y + s.pad.top + heights[i]}, false);
      const int step = s.pad.top + heights[i] + s.pad.bottom + (i + 1 < slots.size() ? m_iChildPadding : 0);
      y += step;
      needed += step;
    }
    const int view = m_rcItem.Height() - m_rcInset.top - m_rcInset.bottom;
    const bool hadBar = m_bVScroll && m_contentHeight > view;
    m_contentHeight = needed;
    const bool hasBar = m_bVScroll && m_contentHeight > view;
    // The content or range shrank below the scroll position. The position is pulled back, and the
    // second pass places the children again with it.
    if (m_scrollY > GetScrollRange()) {
      m_scrollY = GetScrollRange();
      continue;
    }
    // The widths were right only if the bar's presence did not change. Content 300 in a view of
    // 200 turns the bar on in the first pass, so the second lays out again in the narrower width.
    if (hadBar == hasBar) break;
  }
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
  // Calls the plain control's version, because the container's would give every child the full
  // inner rectangle. One pass is enough, as this layout records no content height.
  CControlUI::SetPos(rc, needInvalidate);
  const RECT inner = InnerRect();
  const SIZE avail{inner.Width(), inner.Height()};
  std::vector<Slot> slots;
  for (CControlUI* item : m_items) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) SetFloatPos(item);
    else slots.push_back({item, item->EstimateSize(avail), item->GetPadding()});
  }
  const std::vector<int> widths = MainAxisSizes(slots, false, avail.cx, m_iChildPadding);
  int x = inner.left;
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    // Across a row only a fixed height holds: a label's one-line height counts in a column, and
    // here it takes the row's height so its text sits centred as its style says.
    int cy = s.item->GetFixedHeight() ? s.size.cy : avail.cy - s.pad.top - s.pad.bottom;
    cy = Clamp(std::max(cy, 0), s.item->GetMinHeight(), s.item->GetMaxHeight());
    s.item->SetPos({x + s.pad.left, inner.top + s.pad.top, x + s.pad.left + widths[i], inner.top + s.pad.top + cy}, false);
    x += s.pad.left + widths[i] + s.pad.right + m_iChildPadding;
  }
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // A new page may arrive visible, and an insertion shifts the indexes after it, so visibility is
  // set anew for all pages.
  ShowSelected();
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return false;
  CContainerUI::RemoveAt(index);
  // Four pages with page 3 selected: removing page 1 makes the selection 2, still the same page,
  // and removing page 3 itself selects the new last page. Removing a selected page in the middle
  // keeps the index, so the next page moves into view.
  if (index < m_iCurSel || m_iCurSel >= GetCount()) m_iCurSel = std::max(0, m_iCurSel - 1);
  ShowSelected();
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = 0;
  CContainerUI::RemoveAll();
}

void CTabLayoutUI::ShowSelected() {
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == m_iCurSel);
}

bool CTabLayoutUI::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  const int old = m_iCurSel;
  m_iCurSel = index;
  ShowSelected();
  NeedUpdate();
  // Sent after the pages have switched, with the new and old index. Selecting the current page
  // again returns true without a notification.
  if (m_pManager && old != index) m_pManager->SendNotify(this, L"tabselect", index, old);
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) { return SelectItem(GetItemIndex(control)); }

void CTabLayoutUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"selectedid") {
    // Not checked against the page count, so it may be set before the pages exist; AddAt then
    // shows the page once its index is filled.
    m_iCurSel = std::max(0, ParseInt(value));
    ShowSelected();
  }
  else CContainerUI::SetAttribute(name, value);
}
