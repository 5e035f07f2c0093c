/*
 * Supplies the handles, constants and small geometry helpers that windows and their callers
 * exchange. Rectangles are half-open: right and bottom lie just outside, and the size, hit-test,
 * intersection and union code all count on it. Mouse positions and wheel turns travel as 16-bit
 * halves of a message parameter, so code that builds messages and code that reads them must use
 * the matching packing and unpacking helpers below.
 */
#pragma once
// Window-system vocabulary shared by every window: handles, message numbers, geometry.
// The numbers match the classic desktop values so message tables read the same everywhere.
#include <cstdint>

// Left incomplete on purpose of typing: as a pointer to its own struct, HWND accepts no other
// handle or number without a cast.
struct HWND__;
using HWND = HWND__*;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HINSTANCE = void*;

struct POINT {
  int x = 0, y = 0;
  bool operator==(const POINT&) const = default;
};
struct SIZE {
  int cx = 0, cy = 0;
};
struct RECT {
  int left = 0, top = 0, right = 0, bottom = 0;
  // Negative for an inverted rectangle, so test with IsEmpty before using it as a size.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Inverted rectangles count as empty too, not only those of zero size.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // The left and top edges are inside, the right and bottom ones outside, so rectangles side by
  // side share no point: of 0 to 10 and 10 to 20, only the second holds x = 10.
  bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const RECT&) const = default;
};

inline RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  // Rectangles that do not meet come out inverted, such as left 20 and right 10 for 0 to 10 and 20
  // to 30. They are reset to all zeros, so every empty result compares equal to RECT{}.
  if (r.IsEmpty()) r = {};
  return r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline RECT UnionRects(const RECT& a, const RECT& b) {
  // Without these tests an all-zero rectangle would stretch the result to the origin: joined with
  // {50, 50, 60, 60} it would give {0, 0, 60, 60}.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Messages.
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
               WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018,
               WM_SETCURSOR = 0x0020, WM_COPYDATA = 0x004A, WM_NCDESTROY = 0x0082,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_COMMAND = 0x0111,
               WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
               WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_MOUSEWHEEL = 0x020A,
               WM_DROPFILES = 0x0233, WM_MOUSELEAVE = 0x02A3, WM_HOTKEY = 0x0312,
               WM_USER = 0x0400;

// System commands (WM_SYSCOMMAND wParam).
constexpr WPARAM SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
                 SC_RESTORE = 0xF120;

// Show commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8,
              SW_RESTORE = 9;

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_MINIMIZE = 0x20000000u,
                WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u,
                WS_CLIPSIBLINGS = 0x04000000u, WS_CLIPCHILDREN = 0x02000000u,
                WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u,
                WS_EX_TOPMOST = 0x00000008u, WS_EX_ACCEPTFILES = 0x00000010u,
                WS_EX_TOOLWINDOW = 0x00000080u, WS_EX_WINDOWEDGE = 0x00000100u;
// Ours: a window the window manager neither places nor decorates, above every other window
// (the screen-capture overlay and its tool bar).
constexpr DWORD WS_EX_SCREENOVERLAY = 0x80000000u;
constexpr DWORD UI_WNDSTYLE_FRAME = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN |
                                    WS_CAPTION | WS_SYSMENU;
constexpr DWORD UI_WNDSTYLE_CHILD = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD UI_WNDSTYLE_DIALOG = UI_WNDSTYLE_FRAME;
// The cast yields the lowest int, -2147483648, a value no real position or size takes.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// GetWindowLongPtr / SetWindowLongPtr indexes.
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20;

// SetWindowPos.
inline const HWND HWND_TOP = nullptr;
// Marker values, not windows, so they must not be dereferenced. A reinterpret_cast is not allowed
// in a constant expression, hence const and not constexpr.
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040,
               SWP_HIDEWINDOW = 0x0080;

// GetWindow.
constexpr UINT GW_OWNER = 4;

// Keys (WM_KEYDOWN wParam).
constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                 VK_CONTROL = 0x11, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_LEFT = 0x25,
                 VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E, VK_F5 = 0x74;

// Modifier keys: RegisterHotKey, the low word of WM_HOTKEY's lParam, and the lParam of
// WM_KEYDOWN and WM_KEYUP (the modifiers held with the key).
constexpr UINT MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004, MOD_WIN = 0x0008;

// Mouse key state (mouse message wParam).
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004,
                 MK_CONTROL = 0x0008;
// One notch of the wheel; two notches away from the user arrive as 240.
constexpr int WHEEL_DELTA = 120;

// Close results.
constexpr UINT IDOK = 1, IDCANCEL = 2;

// Unsigned, so it suits commands and flags but not coordinates: a packed -5 reads as 65531.
constexpr WPARAM LOWORD(std::uintptr_t v) { return v & 0xFFFF; }
constexpr WPARAM HIWORD(std::uintptr_t v) { return (v >> 16) & 0xFFFF; }
// Each half is masked before they are joined, or a negative low half would overwrite the high one:
// -5 and 3 give 0x0003FFFB. Values from -32768 to 32767 survive the round trip; beyond that the
// upper bits are lost.
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                             ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16));
}
// The cast to 16 bits brings the sign back: 0xFFFB reads as -5.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }
// The turn sits in the high word: 0xFF880000 gives -120, one notch towards the user.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) {
  return static_cast<std::int16_t>((w >> 16) & 0xFFFF);
}
