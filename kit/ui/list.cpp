/*
 * Stacks a header and a body of rows in a vertical layout and presents the rows as if they were
 * the list's own children. The item methods are overridden to reach the body, so code that means
 * the two real children must name the base class. A row finds its list through its parent body,
 * takes its cell positions from the header's columns and hands mouse presses to SelectItem, which
 * moves the selection and notifies.
 */
#include "kit/ui/list.h"

#include <algorithm>

#include "kit/ui/attributes.h"
#include "kit/ui/paint_manager.h"

using namespace kitui;

bool CListHeaderItemUI::Activate() {
  if (!IsVisible() || !IsEnabled()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_HEADERCLICK);
  return true;
}

void CListHeaderItemUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  // Accepted without effect, so these names do not go on to CButtonUI.
  if (name == L"dragable" || name == L"sepwidth" || name == L"sepimage") return;
  CButtonUI::SetAttribute(name, value);
}

SIZE CListHeaderUI::EstimateSize(SIZE available) {
  SIZE sz = m_cxyFixed;
  // Without a fixed height the tallest visible item decides: items of 20 and 24 and a hidden one
  // of 40 give 24.
  if (sz.cy == 0)
    for (CControlUI* item : m_items)
      if (item->IsVisible()) sz.cy = std::max(sz.cy, item->EstimateSize(available).cy);
  return sz;
}

CListUI* CListContainerElementUI::GetOwner() const {
  // The cast gives null for a row that is not in a list body; the other methods then do without
  // the list's columns, colours and selection.
  auto* body = dynamic_cast<CListBodyUI*>(m_pParent);
  return body ? body->GetOwner() : nullptr;
}

int CListContainerElementUI::GetIndex() const {
  CListUI* owner = GetOwner();
  return owner ? owner->GetItemIndex(const_cast<CListContainerElementUI*>(this)) : -1;
}

// Changes only this row's mark. Going through CListUI::SelectItem also clears the previous row,
// updates m_iCurSel and notifies.
bool CListContainerElementUI::Select(bool select) {
  if (m_bSelected == select) return true;
  m_bSelected = select;
  Invalidate();
  return true;
}

void CListContainerElementUI::SetPos(RECT rc, bool needInvalidate) {
  CListUI* owner = GetOwner();
  std::vector<RECT> columns = owner ? owner->GetColumns() : std::vector<RECT>();
  // Hidden columns count here too, as GetColumns keeps an empty rectangle for them. Two cells
  // under three columns, or a hidden header, fall back to the plain horizontal layout.
  if (columns.empty() || columns.size() != m_items.size()) {
    CHorizontalLayoutUI::SetPos(rc, needInvalidate);
    return;
  }
  // Sets only the row's own box; the loop then takes left and right from the column and top and
  // bottom from the row.
  CControlUI::SetPos(rc, needInvalidate);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (!m_items[i]->IsVisible()) continue;
    m_items[i]->SetPos({columns[i].left, rc.top, columns[i].right, rc.bottom}, false);
  }
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  CListUI* owner = GetOwner();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (owner && IsEnabled()) owner->SelectItem(GetIndex());
      return;
    case UIEVENT_BUTTONUP:
      // A press already selects; the click is reported only when the button is released inside the
      // row.
      if (owner && m_pManager && IsEnabled() && m_rcItem.Contains(event.ptMouse))
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK);
      return;
    case UIEVENT_DBLCLICK:
      if (m_pManager && IsEnabled()) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMDBCLICK);
      return;
    case UIEVENT_MOUSEENTER:
      m_bHot = true;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_bHot = false;
      Invalidate();
      return;
    default:
      CHorizontalLayoutUI::DoEvent(event);
  }
}

void CListContainerElementUI::PaintBkColor(cairo_t* cr) {
  CListUI* owner = GetOwner();
  DWORD color = m_dwBackColor;
  if (owner) {
    // Selected goes before hot, hot before the row's own colour, and the list's default comes
    // last. A list colour of 0 is skipped, so a selected row under the pointer still shows the hot
    // colour when no selected colour is set.
    if (m_bSelected && owner->GetItemSelectedBkColor()) color = owner->GetItemSelectedBkColor();
    else if (m_bHot && owner->GetItemHotBkColor()) color = owner->GetItemHotBkColor();
    else if (!color) color = owner->GetItemBkColor();
  }
  CRenderEngine::DrawColor(cr, m_rcItem, color);
}

void CListContainerElementUI::PaintBorder(cairo_t* cr) {
  CHorizontalLayoutUI::PaintBorder(cr);
  CListUI* owner = GetOwner();
  // The line lies inside the row, on its last pixel row: with bottom 50 it fills 49 to 50.
  if (owner && owner->GetItemLineColor())
    CRenderEngine::DrawColor(cr, {m_rcItem.left, m_rcItem.bottom - 1, m_rcItem.right, m_rcItem.bottom},
                             owner->GetItemLineColor());
}

CListUI::CListUI() : m_pHeader(new CListHeaderUI()), m_pList(new CListBodyUI(this)) {
  // The base class is named because CListUI::AddAt would treat these two as a header or a row of
  // the list.
  CVerticalLayoutUI::AddAt(m_pHeader, 0);
  CVerticalLayoutUI::AddAt(m_pList, 1);
}

CControlUI* CListUI::GetItemAt(int index) const { return m_pList->GetItemAt(index); }
int CListUI::GetItemIndex(CControlUI* control) const { return m_pList->GetItemIndex(control); }
int CListUI::GetCount() const { return m_pList->GetCount(); }

bool CListUI::Add(CControlUI* control) {
  if (auto* header = dynamic_cast<CListHeaderUI*>(control)) {
    // The index must come from CContainerUI, since the list's own GetItemIndex searches the rows.
    // Column items added to the old header are not carried over to the new one.
    CVerticalLayoutUI::RemoveAt(CContainerUI::GetItemIndex(m_pHeader));
    m_pHeader = header;
    return CVerticalLayoutUI::AddAt(header, 0);
  }
  if (dynamic_cast<CListHeaderItemUI*>(control)) return m_pHeader->Add(control);
  return m_pList->Add(control);
}

bool CListUI::AddAt(CControlUI* control, int index) {
  // The index is ignored for headers and header items; Add decides their place.
  if (dynamic_cast<CListHeaderUI*>(control) || dynamic_cast<CListHeaderItemUI*>(control))
    return Add(control);
  return m_pList->AddAt(control, index);
}

bool CListUI::Remove(CControlUI* control) {
  const int index = m_pList->GetItemIndex(control);
  return index >= 0 && RemoveAt(index);
}

bool CListUI::RemoveAt(int index) {
  if (!m_pList->RemoveAt(index)) return false;
  // Keeps the same row current: with row 5 selected, removing row 2 makes it 4, and removing row 5
  // leaves -1. No notification is sent for either.
  if (m_iCurSel == index) m_iCurSel = -1;
  else if (m_iCurSel > index) --m_iCurSel;
  return true;
}

void CListUI::RemoveAll() {
  m_iCurSel = -1;
  m_pList->RemoveAll();
}

bool CListUI::SelectItem(int index) {
  // Selecting the current row again succeeds without a second notification.
  if (index == m_iCurSel) return true;
  if (auto* old = dynamic_cast<CListContainerElementUI*>(GetItemAt(m_iCurSel))) old->Select(false);
  auto* row = dynamic_cast<CListContainerElementUI*>(GetItemAt(index));
  // An index that gives no row leaves nothing selected, as the old row was already cleared above,
  // and sends no notification.
  if (!row) {
    m_iCurSel = -1;
    return false;
  }
  m_iCurSel = index;
  row->Select(true);
  // Sent last, so a handler that asks GetCurSel or IsSelected sees the new selection.
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index));
  return true;
}

std::vector<RECT> CListUI::GetColumns() const {
  std::vector<RECT> columns;
  if (!m_pHeader->IsVisible()) return columns;
  for (int i = 0; i < m_pHeader->GetCount(); ++i) {
    CControlUI* item = m_pHeader->GetItemAt(i);
    RECT rc = item->GetPos();
    // Zero width instead of leaving the column out, so cell i still belongs to column i.
    if (!item->IsVisible()) rc.right = rc.left;
    columns.push_back(rc);
  }
  return columns;
}

// Scroll bar settings go to the body, which does the scrolling. Other names starting with "item"
// are dropped, so a new item attribute must be tested before that branch.
void CListUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"header") m_pHeader->SetVisible(value != L"hidden" && value != L"false");
  else if (name == L"itembkcolor") m_dwItemBkColor = ParseColor(value);
  else if (name == L"itemhotbkcolor") m_dwItemHotBkColor = ParseColor(value);
  else if (name == L"itemselectedbkcolor") m_dwItemSelectedBkColor = ParseColor(value);
  else if (name == L"itemlinecolor") m_dwItemLineColor = ParseColor(value);
  else if (name == L"vscrollbar" || name == L"vscrollbarstyle") m_pList->SetAttribute(name, value);
  else if (name.rfind(L"item", 0) == 0) return;
  else CVerticalLayoutUI::SetAttribute(name, value);
}
