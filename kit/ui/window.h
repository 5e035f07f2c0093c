#pragma once
// A window: a handle, a message handler and its place on screen or in its parent.
#include <cairo.h>

#include <string>
#include <vector>

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"
#include "kit/ui/types.h"

class CWindowWnd {
 public:
  CWindowWnd() = default;
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;
  virtual ~CWindowWnd();

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // A child window (WS_CHILD) sits in hwndParent's client area at (x, y); any other window is
  // a top-level pop-up owned by hwndParent, placed in screen coordinates. CW_USEDEFAULT
  // positions and sizes leave them to WM_CREATE (windows with layouts take the layout size).
  HWND Create(HWND hwndParent, const wchar_t* name, DWORD style, DWORD exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  void ShowWindow(bool show = true, bool takeFocus = true);
  // Shows the window, disables its owner and runs a nested loop until the window is gone or
  // a quit message arrives; returns the result given to Close.
  UINT ShowModal();
  // Asks the window to close (posted WM_CLOSE carrying the result).
  void Close(UINT result = IDOK);
  // Centres a pop-up over its owner's client area (over the screen without an owner).
  void CenterWindow();
  void ResizeClient(int cx, int cy);

  virtual const wchar_t* GetWindowClassName() const = 0;
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Draws the window's client area (window coordinates) on the interface thread; child
  // windows are drawn over it by the backend. Windows without a layout override it.
  virtual void PaintWindow(cairo_t* cr, const RECT& rcPaint);
  // Called after the last message; the handle is already gone. Objects may delete themselves.
  virtual void OnFinalMessage(HWND hWnd);

 protected:
  // For destructors: takes the window down without calling back into the dying object.
  void DetachAndDestroy();
  friend LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend bool DestroyWindow(HWND);
  HWND m_hWnd = nullptr;
};

// Default handling: WM_CLOSE destroys the window, WM_SYSCOMMAND minimises, restores or closes.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

bool DestroyWindow(HWND hwnd);
// SW_SHOWMAXIMIZED gives a top-level window the whole screen.
bool ShowWindow(HWND hwnd, int cmd);
bool IsWindowVisible(HWND hwnd);
// Minimised, by ShowWindow or by the desktop; restoring (either way) clears it.
bool IsIconic(HWND hwnd);
// A disabled window takes no input, nor do the native widgets in it (edits, a web view) or
// in its child windows.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy, bool repaint = true);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Screen coordinates for every window.
bool GetWindowRect(HWND hwnd, RECT* rect);
// (0, 0, width, height).
bool GetClientRect(HWND hwnd, RECT* rect);
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
bool SetForegroundWindow(HWND hwnd);
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
std::intptr_t GetWindowLongPtr(HWND hwnd, int index);
std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value);
bool SetWindowText(HWND hwnd, const std::wstring& text);
// The icon the desktop shows for a top-level window (task bar, switcher), from picture bytes
// (PNG...) or a PNG file. False when the window is a child or the bytes are no picture.
bool SetWindowIcon(HWND hwnd, const std::string& pictureBytes);
bool SetWindowIconFromFile(HWND hwnd, const std::wstring& path);
std::wstring GetWindowText(HWND hwnd);
// Marks the area (the whole client area for nullptr) for painting; the window's PaintWindow
// draws it soon, or at once with UpdateWindow, which paints what is pending before returning.
bool InvalidateRect(HWND hwnd, const RECT* rect = nullptr, bool erase = false);
bool UpdateWindow(HWND hwnd);
void DragAcceptFiles(HWND hwnd, bool accept);
// Embeds a foreign native widget (on GTK a GtkWidget*, such as a web view) in the window's
// client area at rc, shown or hidden; later calls move it. The window owns it from then on: it
// goes with the window or with RemoveForeignWidget. Headless there is nothing to embed: false.
bool PlaceForeignWidget(HWND hwnd, void* widget, const RECT& rc, bool visible);
void RemoveForeignWidget(void* widget);
// The mouse cursor over the window until the next change (controls set theirs on hover).
void SetWindowCursor(HWND hwnd, CursorKind kind);
// The newest top-level window of this process with that class name (GetWindowClassName) and
// title; a null or empty argument matches any. nullptr when none.
HWND FindWindow(const wchar_t* className, const wchar_t* title);
int GetSystemMetricsScreenWidth();
int GetSystemMetricsScreenHeight();

// WM_DROPFILES: wParam is an HDROP naming the dropped paths, valid during the handler.
struct DropFiles;
using HDROP = const DropFiles*;
// The number of dropped paths, and the index-th path ("" past the end).
UINT DragQueryFileCount(HDROP drop);
std::wstring DragQueryFile(HDROP drop, UINT index);
// Delivers a drop of these paths to the window (what the desktop's drag and drop ends in).
void DeliverDroppedFiles(HWND hwnd, const std::vector<std::wstring>& paths);
