// The modal part of the tracker: a nested loop fed by the window's messages.
#include "client/imaging/view_rect_tracker.h"

#include "kit/ui/messages.h"
#include "kit/ui/window.h"

// Refuses to start while a capture exists, then blocks its caller in a nested loop while
// FilterMessage, called from the window's message handling, advances the drag.
bool CViewRectTracker::Track(int handle, HWND hwnd, POINT start) {
  if (GetCapture() || !IsWindow(hwnd)) return false;
  BeginDrag(handle, start);
  m_tracking = true;
  m_trackWnd = hwnd;
  ::SetCapture(hwnd);
  // Escape reaches the focused window.
  ::SetFocus(hwnd);
  // Ends on release or cancel, and also when the window goes or another window takes the capture.
  RunNestedLoop([this, hwnd] { return m_tracking && IsWindow(hwnd) && GetCapture() == hwnd; });
  if (GetCapture() == hwnd) ReleaseCapture();
  m_tracking = false;
  m_trackWnd = nullptr;
  return EndDrag();
}

// Clearing m_tracking is what stops Track's loop. Keys and extra clicks are swallowed during a
// drag so the window does not act on them.
bool CViewRectTracker::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_tracking) return false;
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      const bool released = msg == WM_LBUTTONUP;
      if (DragTo({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, released)) InvalidateRect(m_trackWnd, nullptr, false);
      if (released) m_tracking = false;
      return true;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        // Restores the starting rectangle, so EndDrag reports no change.
        CancelDrag();
        m_tracking = false;
        InvalidateRect(m_trackWnd, nullptr, false);
      }
      return true;
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return true;
    case WM_RBUTTONDOWN:
      CancelDrag();
      m_tracking = false;
      InvalidateRect(m_trackWnd, nullptr, false);
      return true;
    default:
      return false;
  }
}
