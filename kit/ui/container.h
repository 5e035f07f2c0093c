#pragma once
// Containers and the layout engine: a plain container (children fill it), vertical and
// horizontal layouts (fixed sizes first, the rest shared by the stretching children), and the
// tab layout (one child shown at a time). Floating children sit at their pos inside the
// parent, outside the flow.
#include <vector>

#include "kit/ui/control.h"

class CContainerUI : public CControlUI {
 public:
  ~CContainerUI() override;
  std::wstring GetClass() const override { return L"ContainerUI"; }

  virtual CControlUI* GetItemAt(int index) const;
  virtual int GetItemIndex(CControlUI* control) const;
  virtual int GetCount() const { return static_cast<int>(m_items.size()); }
  virtual bool Add(CControlUI* control);
  virtual bool AddAt(CControlUI* control, int index);
  // Removes and deletes the control.
  virtual bool Remove(CControlUI* control);
  virtual bool RemoveAt(int index);
  virtual void RemoveAll();

  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT inset);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int padding);
  // Vertical scrolling of content taller than the container (vscrollbar="true").
  virtual bool HasVScroll() const { return m_bVScroll; }
  int GetScrollPos() const { return m_scrollY; }
  int GetScrollRange() const;
  void SetScrollPos(int y);

  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  CControlUI* FindControlByName(const std::wstring& name) override;
  CControlUI* FindControlAt(POINT pt) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(cairo_t* cr, const RECT& rcPaint) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  RECT InnerRect() const;
  // The scroll thumb's rectangle; empty when there is nothing to scroll.
  RECT ThumbRect() const;
  void SetFloatPos(CControlUI* control);
  void PaintScrollBar(cairo_t* cr);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset{};
  int m_iChildPadding = 0;
  bool m_bVScroll = false;
  int m_scrollY = 0;
  int m_contentHeight = 0;
  std::wstring m_sScrollThumbImage;
  int m_scrollBarWidth = 6;
  bool m_bThumbDragging = false;
  int m_thumbDragFrom = 0;
  int m_thumbDragStartPos = 0;
};

class CVerticalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"VerticalLayoutUI"; }
  void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"HorizontalLayoutUI"; }
  void SetPos(RECT rc, bool needInvalidate = true) override;
};

class CTabLayoutUI : public CContainerUI {
 public:
  std::wstring GetClass() const override { return L"TabLayoutUI"; }
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  void RemoveAll() override;
  int GetCurSel() const { return m_iCurSel; }
  bool SelectItem(int index);
  bool SelectItem(CControlUI* control);
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  void ShowSelected();
  int m_iCurSel = 0;
};
