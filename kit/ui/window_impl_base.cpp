/*
 * Gives a skinned window its start-up and its order of message handling. HandleMessage offers a
 * message to the On... handlers, then to HandleCustomMessage, then to the paint manager's filters
 * and handler, and last to CWindowWnd; the first to claim it ends the path. OnCreate ties the
 * paint manager to the handle, loads the layout and registers this object as filter and notifier,
 * so it has to run before the controls can work.
 */
#include "kit/ui/window_impl_base.h"

#include <cstdio>

#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"

void WindowImplBase::OnFinalMessage(HWND) {
  // OnCreate hands the paint manager this object twice, as filter and as notifier. Both pointers
  // are taken back here, so a registration added there needs its counterpart here.
  m_PaintManager.RemovePreMessageFilter(this);
  m_PaintManager.RemoveNotifier(this);
}

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

void WindowImplBase::PaintWindow(cairo_t* cr, const RECT& rcPaint) { m_PaintManager.Paint(cr, rcPaint); }

// OnCreate passes this window to the builder as its callback. The base knows no class names of its
// own, so a subclass with special controls overrides this.
CControlUI* WindowImplBase::CreateControl(const wchar_t*) { return nullptr; }

bool WindowImplBase::SetIcon(const std::wstring& picture) {
  std::string bytes;
  return m_PaintManager.ReadResource(picture, bytes) && SetWindowIcon(m_hWnd, bytes);
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // A handler claims its message by leaving this TRUE, as OnCreate does; its return value is then
  // the final result.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    case WM_KEYDOWN: lRes = OnKeyDown(uMsg, wParam, lParam, bHandled); break;
    case WM_KILLFOCUS: lRes = OnKillFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_SETFOCUS: lRes = OnSetFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEMOVE: lRes = OnMouseMove(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONDOWN: lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONUP: lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEWHEEL: lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled); break;
    default: bHandled = FALSE; break;
  }
  if (bHandled) return lRes;
  // Here bHandled arrives as FALSE, so an override must set it to TRUE to claim the message, the
  // reverse of the On... handlers.
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  bool filtered = false;
  lRes = m_PaintManager.PreMessageHandler(uMsg, wParam, lParam, filtered);
  if (filtered) return lRes;
  if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  // The key handler's result doubles as the claim: Escape yields 1 and stops here, Return yields 0
  // and travels on. Other messages leave bHandled as the caller set it.
  if (uMsg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
    LRESULT result = ResponseDefaultKeyEvent(wParam);
    bHandled = result != 0;
    return result;
  }
  return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  return wParam == VK_ESCAPE ? 1 : 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
  m_PaintManager.Init(m_hWnd);
  m_PaintManager.AddPreMessageFilter(this);
  // The source has to be set before builder.Create, which reads the skin file from it.
  if (GetResourceType() == UILIB_ZIPRESOURCE) {
    const SkinPackage* package = FindEmbeddedPackage(GetResourceID());
    if (!package) {
      std::fprintf(stderr, "kit/ui: no skin package with id %d embedded\n", GetResourceID());
      // By Win32 convention, -1 from WM_CREATE refuses the window.
      return -1;
    }
    m_PaintManager.SetResourcePackage(package);
  } else {
    m_PaintManager.SetResourceFolder(CPaintManagerUI::GetResourcePath() + GetSkinFolder());
  }
  CDialogBuilder builder;
  CControlUI* root = builder.Create(GetSkinFile(), nullptr, this, &m_PaintManager);
  if (!root) {
    std::fprintf(stderr, "kit/ui: %s\n", WideToUtf8(builder.GetLastError()).c_str());
    return -1;
  }
  m_PaintManager.AttachDialog(root);
  kitui::SetWindowShadow(m_hWnd, m_PaintManager.GetShadow(), m_PaintManager.GetRoundCorner());
  m_PaintManager.AddNotifier(this);
  const SIZE size = m_PaintManager.GetInitSize();
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // The layout's size applies only while the client area is still empty: a 400x300 layout fills a
  // 0x0 client area, but a window created at 640x480 keeps its size.
  if (size.cx > 0 && size.cy > 0 && (rc.right == 0 || rc.bottom == 0)) ResizeClient(size.cx, size.cy);
  // Comes last so that a subclass finds its controls attached and the window sized.
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  // Passes the message down the chain, as the other handlers with this body do; an override that
  // wants to end it there leaves bHandled alone.
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& bHandled) {
  // Windows keeps the low four bits of the command for itself, so they are masked off: 0xF063
  // still matches SC_CLOSE, 0xF060.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    SendMessage(m_hWnd, WM_CLOSE, 0, 0);
    return 0;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
