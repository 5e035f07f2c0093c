#pragma once
// The base of every control: a rectangle in its window, layout attributes, colours, border,
// background picture, text and state. Controls are owned by their parent container.
#include <cairo.h>

#include <string>

#include "kit/ui/backend.h"
#include "kit/ui/notify.h"
#include "kit/ui/types.h"

class CPaintManagerUI;

class CControlUI {
 public:
  CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;
  virtual ~CControlUI();

  virtual std::wstring GetClass() const { return L"ControlUI"; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& name) { m_sName = name; }
  CPaintManagerUI* GetManager() const { return m_pManager; }
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
  CControlUI* GetParent() const { return m_pParent; }
  virtual void DoInit() {}

  virtual std::wstring GetText() const { return m_sText; }
  virtual void SetText(const std::wstring& text);
  std::wstring GetToolTip() const { return m_sToolTip; }
  void SetToolTip(const std::wstring& tip) { m_sToolTip = tip; }
  const std::wstring& GetUserData() const { return m_sUserData; }
  void SetUserData(const std::wstring& data) { m_sUserData = data; }
  std::uintptr_t GetTag() const { return m_tag; }
  void SetTag(std::uintptr_t tag) { m_tag = tag; }
  std::wstring GetVirtualWnd() const;
  void SetVirtualWnd(const std::wstring& name) { m_sVirtualWnd = name; }

  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD color);
  const std::wstring& GetBkImage() const { return m_sBkImage; }
  void SetBkImage(const std::wstring& image);
  void SetBorderColor(DWORD color);
  void SetBorderSize(int size);
  void SetBorderRound(SIZE round);
  CursorKind GetCursor() const { return m_cursor; }

  // Geometry. GetPos is the laid-out rectangle in window coordinates.
  const RECT& GetPos() const { return m_rcItem; }
  virtual void SetPos(RECT rc, bool needInvalidate = true);
  int GetWidth() const { return m_rcItem.Width(); }
  int GetHeight() const { return m_rcItem.Height(); }
  RECT GetPadding() const { return m_rcPadding; }
  void SetPadding(RECT padding);
  SIZE GetFixedXY() const { return m_cXY; }
  void SetFixedXY(SIZE xy);
  int GetFixedWidth() const { return m_cxyFixed.cx; }
  void SetFixedWidth(int cx);
  int GetFixedHeight() const { return m_cxyFixed.cy; }
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return m_cxyMin.cx; }
  void SetMinWidth(int cx);
  int GetMaxWidth() const { return m_cxyMax.cx; }
  void SetMaxWidth(int cx);
  int GetMinHeight() const { return m_cxyMin.cy; }
  void SetMinHeight(int cy);
  int GetMaxHeight() const { return m_cxyMax.cy; }
  void SetMaxHeight(int cy);
  bool IsFloat() const { return m_bFloat; }
  void SetFloat(bool floating);
  // The size the control asks of its layout; 0 on an axis means "stretch".
  virtual SIZE EstimateSize(SIZE available);

  // State.
  virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
  virtual void SetVisible(bool visible = true);
  // Visibility given by the parent (a hidden container hides its children).
  virtual void SetInternVisible(bool visible = true);
  virtual bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool enabled = true);
  bool IsMouseEnabled() const { return m_bMouseEnabled; }
  void SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }
  bool IsFocused() const { return m_bFocused; }
  void SetFocus();
  // Whether a press on this control belongs to it (not to the window's caption drag).
  virtual bool WantsMouse() const { return false; }

  // Searches this subtree; controls override to include their children.
  virtual CControlUI* FindControlByName(const std::wstring& name);
  // The top-most visible control under the point that takes the mouse.
  virtual CControlUI* FindControlAt(POINT pt);

  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();

  virtual void DoEvent(TEventUI& event);
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  // name="value" pairs, as a Default element or code gives them.
  void ApplyAttributeList(const std::wstring& list);

  virtual void DoPaint(cairo_t* cr, const RECT& rcPaint);
  virtual void PaintBkColor(cairo_t* cr);
  virtual void PaintBkImage(cairo_t* cr);
  virtual void PaintStatusImage(cairo_t* cr) { (void)cr; }
  virtual void PaintText(cairo_t* cr) { (void)cr; }
  virtual void PaintBorder(cairo_t* cr);
  // Draws an image attribute into the control's rectangle; false if the picture is missing.
  bool DrawImage(cairo_t* cr, const std::wstring& image);

 protected:
  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  std::wstring m_sName;
  std::wstring m_sText;
  std::wstring m_sToolTip;
  std::wstring m_sUserData;
  std::wstring m_sVirtualWnd;
  std::uintptr_t m_tag = 0;
  RECT m_rcItem{};
  RECT m_rcPadding{};
  SIZE m_cXY{};
  SIZE m_cxyFixed{};
  SIZE m_cxyMin{};
  SIZE m_cxyMax{9999, 9999};
  bool m_bFloat = false;
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bFocused = false;
  DWORD m_dwBackColor = 0;
  DWORD m_dwBorderColor = 0;
  DWORD m_dwFocusBorderColor = 0;
  int m_nBorderSize = 0;
  SIZE m_cxyBorderRound{};
  std::wstring m_sBkImage;
  CursorKind m_cursor = CursorKind::Arrow;
};
