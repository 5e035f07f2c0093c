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
#include "kit/ui/types.h"

class CControlUI;

namespace uitest {

// Searches the window and, depth first, its child windows.
CControlUI* FindControl(HWND hwnd, const std::wstring& name);
// Presses and releases the left button at the control's centre. False when the control is
// missing, hidden, outside its window, or its window is hidden or disabled.
bool Click(HWND hwnd, const std::wstring& name);
// Clicks an option that is not selected yet; true when it ends up selected.
bool Select(HWND hwnd, const std::wstring& name);
// Turns the wheel over the control (delta in WHEEL_DELTA units, positive away from the user).
bool Wheel(HWND hwnd, const std::wstring& name, int delta);
// Types into an edit as the user would (the control sends "textchanged").
bool TypeText(HWND hwnd, const std::wstring& name, const std::wstring& text);
// WM_KEYDOWN then WM_KEYUP to the window.
void PressKey(HWND hwnd, WPARAM virtualKey);
// A drop of these paths, delivered like the desktop's drag and drop.
void DropFiles(HWND hwnd, const std::vector<std::wstring>& paths);

// The next chooser returns these paths; CancelNextChooser makes it return nothing.
void AnswerNextChooser(const std::vector<std::wstring>& paths);
void CancelNextChooser();
std::optional<ChooserRequest> LastChooserRequest();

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
