#pragma once
// Drives real windows by control name, as a user would: clicks go through the window's mouse
// messages (so a hidden, disabled or covered control is not reached), keys through its key
// messages. Meant for the headless backend; works on any backend.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/file_chooser.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/types.h"

class CControlUI;

namespace uitest {

// Searches the window and, depth first, its child windows.
CControlUI* FindControl(HWND hwnd, const std::wstring& name);
// The control named `name` inside row `row` (from 0) of the list `list` (nullptr if missing).
CControlUI* FindInRow(HWND hwnd, const std::wstring& list, int row, const std::wstring& name);

// Mouse input goes where the desktop would send it: to the child window on top at that point
// (a sibling window over the control takes it instead), and to the capturing window while one
// holds the capture.
// Presses and releases the left button at the control's centre. False when the control is
// missing, hidden, outside its window, its window is hidden or disabled, or another window
// covers that point (which then gets the click).
bool Click(HWND hwnd, const std::wstring& name);
bool Click(CControlUI* control);
// Left down, up, double-click, up at the control's centre, as a real double click arrives.
bool DoubleClick(HWND hwnd, const std::wstring& name);
// Right button down and up at the control's centre.
bool RightClick(HWND hwnd, const std::wstring& name);
// Presses the left button at `from` (hwnd's client coordinates), moves in steps to `to` and
// releases there; `to` may lie outside the window. False when hwnd is hidden or disabled.
bool Drag(HWND hwnd, POINT from, POINT to);
// Posts a press at `from`, moves in steps to `to` and the release there, as the desktop queues
// them, and runs the loop until they have been handled: for windows whose mouse handlers run a
// loop of their own (a tracker's drag).
void PostDrag(HWND hwnd, POINT from, POINT to);
// Runs the loop until every message posted so far has been handled.
void ServePostedMessages();
// Clicks an option that is not selected yet; true when it ends up selected.
bool Select(HWND hwnd, const std::wstring& name);
// Turns the wheel over the control (delta in WHEEL_DELTA units, positive away from the user).
bool Wheel(HWND hwnd, const std::wstring& name, int delta);
// Types into an edit as the user would (the control sends "textchanged").
bool TypeText(HWND hwnd, const std::wstring& name, const std::wstring& text);
// WM_KEYDOWN then WM_KEYUP to the window.
void PressKey(HWND hwnd, WPARAM virtualKey, LPARAM modifiers = 0);
// A drop of these paths, delivered like the desktop's drag and drop.
void DropFiles(HWND hwnd, const std::vector<std::wstring>& paths);

// Runs `action` with the window of the next modal loop (ShowModal) as soon as the loop starts,
// before it serves anything; several actions serve the next modal loops in turn.
void OnNextModal(std::function<void(HWND)> action);
// Forgets the actions no modal loop has taken yet.
void DropModalActions();
// Headless timers run on a virtual clock: moves it on, delivering the WM_TIMERs that fall due.
void AdvanceTime(std::chrono::milliseconds by);
// Windows by class name or title: FindWindow (kit/ui/window.h).

// The next chooser returns these paths; CancelNextChooser makes it return nothing.
void AnswerNextChooser(const std::vector<std::wstring>& paths);
void CancelNextChooser();
std::optional<ChooserRequest> LastChooserRequest();

// The screen (headless): the primary monitor's place and scale and the picture it shows, in
// device pixels; a null picture shows white.
void SetScreen(const MonitorInfo& monitor, cairo_surface_t* picture);
// While the error is not empty, pictures of the screen fail with it (as without a screenshot
// portal in a Wayland session).
void FailScreenSnapshots(const std::string& error);
// Another program takes the hot key (held) or lets it go; registering a held key fails.
void HoldHotKeyElsewhere(UINT modifiers, UINT virtualKey, bool held);
// Presses the hot key on the desktop: WM_HOTKEY is posted to the window that registered it.
// False when none did.
bool PressHotKey(UINT modifiers, UINT virtualKey);

std::wstring GetText(HWND hwnd, const std::wstring& name);
bool IsVisible(HWND hwnd, const std::wstring& name);
bool IsEnabled(HWND hwnd, const std::wstring& name);
bool IsSelected(HWND hwnd, const std::wstring& name);
// The control's laid-out rectangle in its own window's coordinates (empty when missing).
RECT GetRect(HWND hwnd, const std::wstring& name);

// Runs the interface loop until the condition holds or the time is up; returns the condition.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace uitest
