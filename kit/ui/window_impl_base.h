#pragma once
// The base of every skinned window: builds its control tree from its layout when created,
// sizes itself to the layout, routes notifications ("click" to OnClick, "selectchanged" to
// OnSelectChanged, controls under a virtualwnd to that pump) and gives the paint manager the
// messages the window does not handle itself.
#include <string>

#include "kit/ui/dialog_builder.h"
#include "kit/ui/notify.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/skin_package.h"
#include "kit/ui/window.h"

using BOOL = int;

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
 public:
  WindowImplBase() = default;
  // A window still open goes before its controls do.
  ~WindowImplBase() override { DetachAndDestroy(); }

  virtual void InitWindow() {}
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  void PaintWindow(cairo_t* cr, const RECT& rcPaint) override;

  // The layout: its file name, and where it is read from (an embedded package by id, or files
  // under CPaintManagerUI::GetResourcePath() + GetSkinFolder()).
  virtual std::wstring GetSkinFile() = 0;
  virtual std::wstring GetSkinFolder() { return L""; }
  virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
  virtual int GetResourceID() const { return 0; }
  CControlUI* CreateControl(const wchar_t* pstrClass) override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // Keys the window takes before its controls: Escape is swallowed, Return passed on.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
  virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  // The window's icon from a picture of its package, or a PNG file by absolute path.
  bool SetIcon(const std::wstring& picture);

  CPaintManagerUI& GetPaintManager() { return m_PaintManager; }

 protected:
  CPaintManagerUI m_PaintManager;
};
