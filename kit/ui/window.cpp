/*
 * Implements a Win32-style window interface on top of per-window records and a native backend.
 * Functions look the handle up with FindRecord, change the record, and then have the backend
 * follow and the window's handler told. CWindowWnd::Create makes the record and DestroyWindow
 * takes it away, calling OnFinalMessage last. A top-level rect holds a screen position but an
 * unscaled layout size, and the record's scale turns that size into screen pixels. Handlers may
 * destroy the window they run for, so several paths ask IsWindow again after sending a message.
 */
#include "kit/ui/window.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "kit/ui/backend.h"
#include "kit/ui/monitors.h"
#include "kit/ui/render.h"
#include "kit/ui/window_system.h"
#include "kit/ui/work_area_fit.h"
#include "kit/win/encoding.h"

using namespace kitui;

// The header only declares this type, so message handlers read a drop through DragQueryFileCount
// and DragQueryFile.
struct DropFiles {
  std::vector<std::wstring> paths;
};

namespace {

// Can briefly name a window that is being destroyed, so outside callers go through GetFocus, which
// checks the handle.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
// ShowModal calls this once its modal frame is pushed, just before the nested loop starts.
std::function<void(HWND)> g_modalStartHook;

// Tests hwnd and each parent up to its top-level window; owners are not asked. An unknown handle
// runs no test and yields true, so callers check IsWindow first.
bool Chain(HWND hwnd, bool (*test)(const WindowRecord&)) {
  for (WindowRecord* r = FindRecord(hwnd); r; r = r->IsChild() ? FindRecord(r->parent) : nullptr)
    if (!test(*r)) return false;
  return true;
}

// The top-level window holding hwnd, with hwnd's client origin inside it in layout units.
WindowRecord* TopLevelOf(HWND hwnd, POINT& offset) {
  offset = {};
  for (WindowRecord* r = FindRecord(hwnd); r; r = FindRecord(r->parent)) {
    if (!r->IsChild()) return r;
    // Only child positions add up: a child at (10, 20) in a panel at (5, 5) gives (15, 25). The
    // top-level position is left out because it is in screen coordinates.
    offset.x += r->rect.left;
    offset.y += r->rect.top;
  }
  // Reached when hwnd has no record or the parent chain ends before a top-level window.
  return nullptr;
}

// Scaled windows and the full-screen overlay aside, top-level windows lie inside the work area.
bool KeptInWorkArea(const WindowRecord& r) { return !r.IsChild() && !(r.exStyle & WS_EX_SCREENOVERLAY); }

// The scale a top-level window of rect's size is drawn at, and rect moved inside the work area.
void FitToWorkArea(WindowRecord& record, RECT& rect) {
  if (!KeptInWorkArea(record)) return;
  const RECT work = MonitorOf(DesktopMonitors(), rect, PointerPosition()).workArea;
  const SIZE size{rect.Width(), rect.Height()};
  // The scale comes first because KeepInside needs the size as shown, not the layout size.
  record.scale = FitScale(size, work);
  const POINT at = KeepInside({rect.left, rect.top}, Scaled(size, record.scale), work);
  // The rect keeps its layout size: at scale 0.5 a window 1000 units wide stays 1000 here and
  // covers 500 screen pixels.
  rect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
}

// Only a move the program makes asks the desktop for the focus: the desktop reports its focus
// changes late, and answering each report with a request has two windows take the focus from each
// other for ever.
HWND MoveFocus(HWND hwnd, bool askDesktop) {
  // Returns the window that had the focus before. A handle that is no window gives nullptr and
  // leaves the focus where it was.
  HWND previous = g_focus;
  if (hwnd == previous) return previous;
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  // Set before any message goes out, so a WM_KILLFOCUS handler that calls GetFocus already sees
  // the new window.
  g_focus = hwnd;
  if (previous && IsWindow(previous))
    Dispatch(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed hwnd or moved the focus on; in either case hwnd
  // must not be told it has the focus.
  if (hwnd && IsWindow(hwnd) && g_focus == hwnd) {
    if (askDesktop) GetBackend().FocusWindow(hwnd);
    Dispatch(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

}  // namespace

void kitui::SetModalStartHook(std::function<void(HWND)> hook) { g_modalStartHook = std::move(hook); }

CWindowWnd::~CWindowWnd() { DetachAndDestroy(); }

void CWindowWnd::DetachAndDestroy() {
  if (WindowRecord* record = FindRecord(m_hWnd)) {
    // With no object in the record, DestroyWindow skips OnFinalMessage, which would otherwise run
    // on an object already being destroyed.
    record->wnd = nullptr;
    ::DestroyWindow(m_hWnd);
  }
  m_hWnd = nullptr;
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* name, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy) {
  // An object holds one window at a time; a second call fails and leaves the first window as it
  // is.
  if (m_hWnd) return nullptr;
  GetBackend();
  WindowRecord* record = NewRecord(this);
  m_hWnd = record->hwnd;
  // A handler may destroy the window, and OnFinalMessage may then delete this object, so the code
  // after WM_CREATE uses this local copy instead of m_hWnd.
  HWND self = m_hWnd;
  // Visibility is kept in the record's visible flag, which ShowWindow sets at the end of Create.
  // GetWindowLongPtr adds the style bit back.
  record->style = style & ~WS_VISIBLE;
  record->exStyle = exStyle;
  if (record->IsChild()) {
    record->parent = hwndParent;
  } else {
    // As on the desktop the programs were drawn for, a pop-up asked for by a child window is
    // owned by that child's top-level window, so the whole top-level window is blocked.
    HWND owner = hwndParent;
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    record->owner = owner;
  }
  record->title = name ? name : L"";
  record->acceptFiles = (exStyle & WS_EX_ACCEPTFILES) != 0;
  // One default coordinate makes both default: x = CW_USEDEFAULT with y = 50 starts at (0, 0)
  // until the centring below.
  const bool defaultPos = x == CW_USEDEFAULT || y == CW_USEDEFAULT;
  const int w = cx == CW_USEDEFAULT ? 0 : cx, h = cy == CW_USEDEFAULT ? 0 : cy;
  record->rect = {defaultPos ? 0 : x, defaultPos ? 0 : y, (defaultPos ? 0 : x) + w,
                  (defaultPos ? 0 : y) + h};
  // Done before CreateNative so the native window is made from a rect and scale that already fit.
  FitToWorkArea(*record, record->rect);
  GetBackend().CreateNative(self);
  // A handler refuses creation by returning -1. The window is then destroyed like any other,
  // OnFinalMessage included.
  if (SendMessage(self, WM_CREATE, 0, 0) == -1) {
    ::DestroyWindow(self);
    return nullptr;
  }
  // The handler may also have destroyed the window itself while returning something other than -1.
  if (!IsWindow(self)) return nullptr;
  // Centring waits for WM_CREATE because its handler may set the size. GetWindowRect gives the
  // scaled size, so a window shown 400 wide in a work area from 0 to 1920 lands at x = 760.
  if (defaultPos && !(style & WS_CHILD)) {
    const RECT work = MonitorAt(DesktopMonitors(), PointerPosition()).workArea;
    RECT rc;
    GetWindowRect(self, &rc);
    ::SetWindowPos(self, nullptr, work.left + (work.Width() - rc.Width()) / 2, work.top + (work.Height() - rc.Height()) / 2,
                   0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  // Showing comes last, so the window first appears at its final place and size.
  if (style & WS_VISIBLE) ::ShowWindow(self, SW_SHOW);
  return self;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
  // The loop may outlive this object, since closing the window can end in OnFinalMessage deleting
  // it. Only locals are used from here on.
  HWND self = m_hWnd;
  if (!IsWindow(self)) return 0;
  HWND owner = GetWindow(self, GW_OWNER);
  ::ShowWindow(self, SW_SHOWNORMAL);
  // Disabling the owner also blocks its child windows, because IsWindowEnabled checks the whole
  // parent chain.
  if (owner) EnableWindow(owner, false);
  // The frame lives on this stack and is pushed by address, so it must be popped before returning.
  // Its result is 0 until something stores another.
  ModalFrame frame{self, 0};
  PushModalFrame(&frame);
  if (g_modalStartHook) g_modalStartHook(self);
  RunNestedLoop([self] { return IsWindow(self); });
  PopModalFrame(&frame);
  // The owner may have been destroyed while the loop ran. It is enabled before it gets the focus,
  // so the focus goes to a window that takes input.
  if (owner && IsWindow(owner)) {
    EnableWindow(owner, true);
    SetFocus(owner);
  }
  return frame.result;
}

// Posting rather than sending lets the calling handler finish before the window, and perhaps this
// object, goes away.
void CWindowWnd::Close(UINT result) { PostMessage(m_hWnd, WM_CLOSE, result, 0); }

void CWindowWnd::CenterWindow() {
  WindowRecord* record = FindRecord(m_hWnd);
  if (!record) return;
  RECT area;
  HWND around = record->IsChild() ? record->parent : record->owner;
  // A hidden owner (not yet shown, or left for the tray or a capture) gives no place to centre on.
  if (around && IsWindow(around) && (record->IsChild() || IsWindowVisible(around))) {
    // A child is placed in its parent's client coordinates, which start at (0, 0); a pop-up needs
    // its owner's screen rectangle instead.
    if (record->IsChild()) GetClientRect(around, &area);
    else GetWindowRect(around, &area);
  } else {
    area = MonitorAt(DesktopMonitors(), PointerPosition()).workArea;
  }
  // Top-level windows are centred as they are shown (scaled to fit the work area).
  const SIZE shown = record->IsChild() ? SIZE{record->rect.Width(), record->rect.Height()}
                                       : Scaled({record->rect.Width(), record->rect.Height()}, record->scale);
  const int w = shown.cx, h = shown.cy;
  ::SetWindowPos(m_hWnd, nullptr, area.left + (area.Width() - w) / 2,
                 area.top + (area.Height() - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The stored rect is the client area itself, as GetClientRect shows, so no frame size is added.
// The size is in layout units.
void CWindowWnd::ResizeClient(int cx, int cy) {
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::PaintWindow(cairo_t*, const RECT&) {}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEWHEEL:
      // A child window that does not take the wheel passes it on to its parent.
      if (WindowRecord* record = FindRecord(hwnd); record && record->IsChild() && record->parent)
        return SendMessage(record->parent, msg, wParam, lParam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are dropped before comparing, so 0xF063 is treated as 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    default:
      return 0;
  }
}

bool DestroyWindow(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  // A WM_DESTROY handler that calls DestroyWindow again for the same window stops here instead of
  // recursing.
  if (!record || record->destroying) return false;
  record->destroying = true;
  // Sent while the children still exist, so the handler can still reach them. Children and then
  // owned pop-ups are destroyed next, before this window's own handle is retired.
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(hwnd)) DestroyWindow(child);
  for (HWND owned : OwnedBy(hwnd)) DestroyWindow(owned);
  // Copied now because the record is gone by the time the focus is handed on.
  const HWND owner = record->owner;
  RetireHandle(hwnd);
  KillWindowTimers(hwnd);
  if (g_capture == hwnd) ReleaseCapture();
  GetBackend().DestroyNative(hwnd);
  Dispatch(hwnd, WM_NCDESTROY, 0, 0);
  // Read before EraseRecord, since the object is still needed for the final call.
  CWindowWnd* wnd = record->wnd;
  EraseRecord(hwnd);
  if (g_focus == hwnd) {
    // Cleared before SetFocus so the owner's WM_SETFOCUS names no previous window instead of the
    // destroyed handle.
    g_focus = nullptr;
    if (owner && IsWindowVisible(owner)) SetFocus(owner);
  }
  // The object is null when DetachAndDestroy started this. Otherwise its handle is cleared first
  // and OnFinalMessage comes last, because the object may delete itself there and must not be
  // touched again.
  if (wnd) {
    wnd->m_hWnd = nullptr;
    wnd->OnFinalMessage(hwnd);
  }
  return true;
}

// Returns whether the window's own flag was visible before the call, not whether the call worked.
bool ShowWindow(HWND hwnd, int cmd) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return false;
  const bool wasVisible = record->visible;
  const bool show = cmd != SW_HIDE;
  if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
    record->minimized = true;
    // A minimised window still counts as visible, so IsWindowVisible can be true while IsIconic is
    // too. No WM_SHOWWINDOW goes out on this path.
    record->visible = true;
    GetBackend().SyncVisibility(hwnd);
    GetBackend().Minimize(hwnd);
    return wasVisible;
  }
  // Any other showing command ends the minimised state, while SW_HIDE leaves it set.
  if (show && record->minimized) {
    record->minimized = false;
    GetBackend().Restore(hwnd);
  }
  if (cmd == SW_SHOWMAXIMIZED && !record->IsChild()) {
    const SIZE screen = GetBackend().ScreenSize();
    // SetWindowPos runs FitToWorkArea on this size unless the window has WS_EX_SCREENOVERLAY.
    SetWindowPos(hwnd, nullptr, 0, 0, screen.cx, screen.cy, SWP_NOZORDER);
  }
  record->visible = show;
  // Sent only when the flag changes, so showing a visible window again sends nothing. The handler
  // may destroy the window, hence the check that follows.
  if (wasVisible != show) Dispatch(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!IsWindow(hwnd)) return wasVisible;
  GetBackend().SyncVisibility(hwnd);
  if (show && !record->IsChild()) {
    // The two no-activate commands show the window without raising it through Present or taking
    // the focus.
    if (cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA) {
      GetBackend().Present(hwnd);
      SetFocus(hwnd);
    }
  } else if (!show && g_focus == hwnd) {
    HWND owner = record->owner;
    SetFocus(owner && IsWindowVisible(owner) ? owner : nullptr);
  }
  return wasVisible;
}

bool IsWindowVisible(HWND hwnd) {
  return IsWindow(hwnd) && Chain(hwnd, [](const WindowRecord& r) { return r.visible; });
}

bool IsIconic(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  return record && record->minimized;
}

// Returns whether the window was disabled before, so enabling an enabled window gives false.
bool EnableWindow(HWND hwnd, bool enable) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return false;
  const bool wasDisabled = !record->enabled;
  record->enabled = enable;
  GetBackend().SyncEnabled(hwnd);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  return IsWindow(hwnd) && Chain(hwnd, [](const WindowRecord& r) { return r.enabled; });
}

bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy, bool) {
  return SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return false;
  // Only the two topmost values of insertAfter have an effect; other values leave the stacking
  // alone.
  if (!(flags & SWP_NOZORDER) && (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST)) {
    record->topmost = insertAfter == HWND_TOPMOST;
    GetBackend().SyncStyle(hwnd);
  }
  RECT rc = record->rect;
  if (!(flags & SWP_NOMOVE)) rc = {x, y, x + rc.Width(), y + rc.Height()};
  // Runs after the move because it measures from the new left and top. {10, 10, 110, 60} moved to
  // (50, 20) becomes {50, 20, 150, 70}, and a size of 200 by -5 then gives {50, 20, 250, 20}.
  if (!(flags & SWP_NOSIZE)) rc.right = rc.left + std::max(cx, 0), rc.bottom = rc.top + std::max(cy, 0);
  FitToWorkArea(*record, rc);
  // Compared with the stored rect rather than the flags, because fitting can shift a window even
  // under SWP_NOMOVE, for instance when it grows past the work area.
  const bool moved = rc.left != record->rect.left || rc.top != record->rect.top;
  const bool sized = rc.Width() != record->rect.Width() || rc.Height() != record->rect.Height();
  // Stored before the messages go out, so handlers that call GetClientRect read the new size.
  record->rect = rc;
  if (moved || sized) GetBackend().SyncGeometry(hwnd);
  if (moved) Dispatch(hwnd, WM_MOVE, 0, MAKELPARAM(rc.left, rc.top));
  // The WM_MOVE handler may have destroyed the window. The size sent is in layout units, not
  // scaled pixels.
  if (sized && IsWindow(hwnd)) Dispatch(hwnd, WM_SIZE, 0, MAKELPARAM(rc.Width(), rc.Height()));
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return true;
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || !rect) return false;
  POINT offset;
  WindowRecord* top = TopLevelOf(hwnd, offset);
  // A child has no scale of its own and is shown at that of its top-level window.
  const double s = top ? top->scale : 1.0;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const SIZE shown = Scaled({record->rect.Width(), record->rect.Height()}, s);
  *rect = {origin.x, origin.y, origin.x + shown.cx, origin.y + shown.cy};
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || !rect) return false;
  *rect = {0, 0, record->rect.Width(), record->rect.Height()};
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  POINT offset;
  WindowRecord* top = TopLevelOf(hwnd, offset);
  if (!top || !point) return false;
  // The offset is added before scaling. With the top-level window at (100, 50), scale 0.5 and
  // offset (40, 20), point (10, 10) becomes (125, 65).
  point->x = top->rect.left + static_cast<int>(std::lround((offset.x + point->x) * top->scale));
  point->y = top->rect.top + static_cast<int>(std::lround((offset.y + point->y) * top->scale));
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  POINT offset;
  WindowRecord* top = TopLevelOf(hwnd, offset);
  if (!top || !point) return false;
  // Reverses ClientToScreen: the scale is undone before the offset is taken off, so 125 gives 25 /
  // 0.5 - 40 = 10. Floor rounds the same way on both sides of the origin: -1 / 0.75 becomes -2.
  point->x = static_cast<int>(std::floor((point->x - top->rect.left) / top->scale)) - offset.x;
  point->y = static_cast<int>(std::floor((point->y - top->rect.top) / top->scale)) - offset.y;
  return true;
}

HWND GetParent(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  // A top-level window reports its owner here; GetWindow with GW_OWNER gives nullptr for a child,
  // which tells the two apart.
  return record ? (record->IsChild() ? record->parent : record->owner) : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || relation != GW_OWNER) return nullptr;
  return record->IsChild() ? nullptr : record->owner;
}

HWND SetFocus(HWND hwnd) { return MoveFocus(hwnd, true); }

void kitui::TakeFocusFromDesktop(HWND hwnd) { MoveFocus(hwnd, false); }

HWND GetFocus() { return IsWindow(g_focus) ? g_focus : nullptr; }

bool SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  GetBackend().Present(hwnd);
  SetFocus(hwnd);
  return true;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = g_capture;
  g_capture = IsWindow(hwnd) ? hwnd : nullptr;
  if (g_capture) GetBackend().SetCapture(g_capture);
  return previous;
}

bool ReleaseCapture() {
  g_capture = nullptr;
  GetBackend().ReleaseCapture();
  return true;
}

HWND GetCapture() { return IsWindow(g_capture) ? g_capture : nullptr; }

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return 0;
  // Visible, disabled, topmost and accept-files states live in fields of their own and are merged
  // into the style bits here.
  if (index == GWL_STYLE)
    return static_cast<std::intptr_t>(record->style | (record->visible ? WS_VISIBLE : 0) |
                                      (record->enabled ? 0 : WS_DISABLED));
  if (index == GWL_EXSTYLE)
    return static_cast<std::intptr_t>(record->exStyle | (record->topmost ? WS_EX_TOPMOST : 0) |
                                      (record->acceptFiles ? WS_EX_ACCEPTFILES : 0));
  return 0;
}

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return 0;
  std::intptr_t previous = GetWindowLongPtr(hwnd, index);
  const DWORD v = static_cast<DWORD>(value);
  if (index == GWL_STYLE) {
    // The visible and disabled bits are ignored, as only ShowWindow and EnableWindow change those
    // states. WS_CHILD cannot be removed once set.
    record->style = (v & ~(WS_VISIBLE | WS_DISABLED)) | (record->style & WS_CHILD);
  } else if (index == GWL_EXSTYLE) {
    // These two bits go to their own fields, so a copy left in exStyle cannot contradict a later
    // change to them.
    record->exStyle = v & ~(WS_EX_TOPMOST | WS_EX_ACCEPTFILES);
    record->topmost = (v & WS_EX_TOPMOST) != 0;
    record->acceptFiles = (v & WS_EX_ACCEPTFILES) != 0;
    GetBackend().SyncStyle(hwnd);
  }
  return previous;
}

bool SetWindowText(HWND hwnd, const std::wstring& text) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return false;
  record->title = text;
  GetBackend().SyncTitle(hwnd);
  return true;
}

bool SetWindowIcon(HWND hwnd, const std::string& pictureBytes) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || record->IsChild()) return false;
  std::shared_ptr<TImageInfo> icon = DecodeImage(pictureBytes);
  // Bytes that do not decode leave the current icon in place.
  if (!icon) return false;
  record->icon = std::move(icon);
  GetBackend().SyncIcon(hwnd);
  return true;
}

bool SetWindowIconFromFile(HWND hwnd, const std::wstring& path) {
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  if (!in) return false;
  return SetWindowIcon(hwnd, std::string(std::istreambuf_iterator<char>(in), {}));
}

std::wstring GetWindowText(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  return record ? record->title : std::wstring();
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return false;
  RECT all{0, 0, record->rect.Width(), record->rect.Height()};
  GetBackend().Invalidate(hwnd, rect ? *rect : all);
  return true;
}

bool UpdateWindow(HWND hwnd) {
  if (!FindRecord(hwnd)) return false;
  GetBackend().Update(hwnd);
  return true;
}

void DragAcceptFiles(HWND hwnd, bool accept) {
  if (WindowRecord* record = FindRecord(hwnd)) {
    record->acceptFiles = accept;
    GetBackend().SyncStyle(hwnd);
  }
}

bool PlaceForeignWidget(HWND hwnd, void* widget, const RECT& rc, bool visible) {
  return IsWindow(hwnd) && widget && GetBackend().PlaceForeignWidget(hwnd, widget, rc, visible);
}

void RemoveForeignWidget(void* widget) {
  if (widget) GetBackend().RemoveForeignWidget(widget);
}

void SetWindowCursor(HWND hwnd, CursorKind kind) {
  if (IsWindow(hwnd)) GetBackend().SetCursor(hwnd, kind);
}

void kitui::SetWindowShadow(HWND hwnd, const WindowShadow& shadow, SIZE roundCorner) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || record->IsChild()) return;
  record->shadow = shadow;
  record->roundCorner = roundCorner;
  GetBackend().SyncShadow(hwnd);
}

HWND FindWindow(const wchar_t* className, const wchar_t* title) {
  const std::vector<HWND> windows = AllWindows();
  // Walks the list from its end, so the search relies on AllWindows listing the newest window
  // last.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowRecord* record = FindRecord(*it);
    // Windows without an object or already being destroyed are passed over; the object is also
    // needed for the class name below.
    if (!record || record->IsChild() || !record->wnd || record->destroying) continue;
    if (className && *className && std::wstring(className) != record->wnd->GetWindowClassName()) continue;
    if (title && *title && record->title != title) continue;
    return *it;
  }
  return nullptr;
}

int GetSystemMetricsScreenWidth() { return GetBackend().ScreenSize().cx; }
int GetSystemMetricsScreenHeight() { return GetBackend().ScreenSize().cy; }

UINT DragQueryFileCount(HDROP drop) { return drop ? static_cast<UINT>(drop->paths.size()) : 0; }

std::wstring DragQueryFile(HDROP drop, UINT index) {
  if (!drop || index >= drop->paths.size()) return {};
  return drop->paths[index];
}

void DeliverDroppedFiles(HWND hwnd, const std::vector<std::wstring>& paths) {
  // Climbs from the window to the nearest parent that accepts files, stopping after the top-level
  // window. Owners are not asked, and a drop that no window accepts is discarded.
  for (HWND h = hwnd; h; h = FindRecord(h) && FindRecord(h)->IsChild() ? FindRecord(h)->parent : nullptr) {
    WindowRecord* record = FindRecord(h);
    if (record && record->acceptFiles) {
      // The drop lives on this stack only while SendMessage runs, so a handler that needs the
      // paths later must copy them.
      DropFiles drop{paths};
      SendMessage(h, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
      return;
    }
  }
}
