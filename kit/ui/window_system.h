#pragma once
// The toolkit's window records: one per handle, owned by the interface thread.
// Internal to kit/ui (the backends and the window classes use it).
#include <chrono>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "kit/ui/types.h"
#include "kit/ui/window_edge.h"

class CWindowWnd;
struct TImageInfo;

struct WindowRecord {
  HWND hwnd = nullptr;
  CWindowWnd* wnd = nullptr;  // receives the messages; null once detached
  HWND parent = nullptr;      // child windows: the window they sit in
  HWND owner = nullptr;       // pop-ups: the window they belong to
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect;  // top-level: screen coordinates; child: the parent's client coordinates
  // Top-level: the window is drawn at this factor (below 1 when the work area is smaller than it);
  // its size and its children's rectangles stay in the layout's units.
  double scale = 1.0;
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool topmost = false;
  bool acceptFiles = false;
  bool destroying = false;
  std::wstring title;
  WindowShadow shadow;  // top-level windows with a layout that asks for one
  SIZE roundCorner;
  std::shared_ptr<TImageInfo> icon;
  void* native = nullptr;  // the backend's data
  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

namespace kitui {

// Every use of a window goes through here; with thread checks (development and test builds) a
// call from a thread other than the interface thread stops the program, naming the caller,
// instead of racing.
WindowRecord* FindRecord(HWND hwnd, std::source_location caller = std::source_location::current());
// Creates the record and publishes the handle (IsWindow true from here on).
WindowRecord* NewRecord(CWindowWnd* wnd);
// Unpublishes the handle: pending sends to it return 0, posted messages are dropped.
void RetireHandle(HWND hwnd);
void EraseRecord(HWND hwnd);
// Live windows in creation order.
std::vector<HWND> AllWindows();
std::vector<HWND> ChildrenOf(HWND parent);
std::vector<HWND> OwnedBy(HWND owner);

// Calls the window's message handler on the interface thread; 0 for a gone window.
LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Nested modal loops note the WM_CLOSE result addressed to their window.
struct ModalFrame {
  HWND hwnd = nullptr;
  UINT result = 0;
};
void PushModalFrame(ModalFrame* frame);
void PopModalFrame(ModalFrame* frame);
void KillWindowTimers(HWND hwnd);
// Headless: moves the virtual clock on by `by`, delivering the WM_TIMERs that fall due on the
// way in time order (a repeating timer as often as its period fits).
void AdvanceVirtualClock(std::chrono::milliseconds by);
// Runs when a modal loop starts, with its window (the test driver acts on dialogs through it).
void SetModalStartHook(std::function<void(HWND)> hook);
// The desktop gave the top-level window the keyboard focus: the toolkit's focus follows it
// without asking the desktop again.
void TakeFocusFromDesktop(HWND hwnd);
void EnsureInterfaceThread();
// Gives a top-level window its edge (drawn by the backend and by renders with pop-ups).
void SetWindowShadow(HWND hwnd, const WindowShadow& shadow, SIZE roundCorner);

}  // namespace kitui
