#pragma once
// A list: a header of columns above a scrolling body of rows. Rows are list container
// elements (built from a template at run time); a row whose cells match the header's column
// count places its cells under the columns.
#include "kit/ui/button.h"
#include "kit/ui/container.h"

class CListUI;

class CListHeaderItemUI : public CButtonUI {
 public:
  std::wstring GetClass() const override { return L"ListHeaderItemUI"; }
  bool Activate() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
};

class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListHeaderUI"; }
  SIZE EstimateSize(SIZE available) override;
};

class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* owner) : m_pOwner(owner) {}
  std::wstring GetClass() const override { return L"ListBodyUI"; }
  CListUI* GetOwner() const { return m_pOwner; }

 private:
  CListUI* m_pOwner;
};

class CListContainerElementUI : public CHorizontalLayoutUI {
 public:
  std::wstring GetClass() const override { return L"ListContainerElementUI"; }
  CListUI* GetOwner() const;
  int GetIndex() const;
  bool IsSelected() const { return m_bSelected; }
  bool Select(bool select = true);
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(cairo_t* cr) override;
  void PaintBorder(cairo_t* cr) override;

 private:
  bool m_bSelected = false;
  bool m_bHot = false;
};

class CListUI : public CVerticalLayoutUI {
 public:
  CListUI();
  std::wstring GetClass() const override { return L"ListUI"; }
  CListHeaderUI* GetHeader() const { return m_pHeader; }
  CListBodyUI* GetList() const { return m_pList; }
  // The rows scroll, below the header.
  bool HasVScroll() const override { return m_pList->HasVScroll(); }

  // Rows (the header is not counted).
  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  int GetCount() const override;
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  int GetCurSel() const { return m_iCurSel; }
  bool SelectItem(int index);

  DWORD GetItemBkColor() const { return m_dwItemBkColor; }
  DWORD GetItemHotBkColor() const { return m_dwItemHotBkColor; }
  DWORD GetItemSelectedBkColor() const { return m_dwItemSelectedBkColor; }
  DWORD GetItemLineColor() const { return m_dwItemLineColor; }
  // The header's column rectangles (hidden columns are empty), in window coordinates.
  std::vector<RECT> GetColumns() const;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  CListHeaderUI* m_pHeader;
  CListBodyUI* m_pList;
  int m_iCurSel = -1;
  DWORD m_dwItemBkColor = 0, m_dwItemHotBkColor = 0, m_dwItemSelectedBkColor = 0;
  DWORD m_dwItemLineColor = 0;
};
