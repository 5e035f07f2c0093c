/*
 * Finds controls by name, turns their layout rectangles into screen points and sends the messages
 * a desktop would send there. Search lays a window out before looking in it, PressControl turns
 * down what cannot be hit, and SendMouse picks the receiving window afresh for each message.
 * Wheel, key, text and drop calls skip that choice and go straight to a window or edit. For loops
 * that run inside a handler, input is either posted and then served, or queued as an action that
 * the next modal loop runs.
 */
#include "kit/ui/test_driver.h"

#include <deque>

#include "kit/ui/button.h"
#include "kit/ui/edit.h"
#include "kit/ui/headless_backend.h"
#include "kit/ui/list.h"
#include "kit/ui/messages.h"
#include "kit/ui/window.h"
#include "kit/ui/window_impl_base.h"
#include "kit/ui/window_system.h"

namespace uitest {
namespace {

// A window's own controls are tried before those of its children, and the first match wins. A
// window that is not a WindowImplBase has no controls to offer, but its children are still
// searched.
CControlUI* Search(HWND hwnd, const std::wstring& name) {
  WindowRecord* record = kitui::FindRecord(hwnd);
  if (!record) return nullptr;
  if (auto* window = dynamic_cast<WindowImplBase*>(record->wnd)) {
    // Callers go on to use the control's position, so pending layout is done first; no paint need
    // have happened.
    window->GetPaintManager().UpdateLayout();
    if (CControlUI* found = window->GetPaintManager().FindControl(name)) return found;
  }
  for (HWND child : kitui::ChildrenOf(hwnd))
    if (CControlUI* found = Search(child, name)) return found;
  return nullptr;
}

HWND WindowOf(CControlUI* control) {
  return control && control->GetManager() ? control->GetManager()->GetPaintWindow() : nullptr;
}

// Only WS_CHILD windows are climbed from, so a pop-up counts as its own top level even when it has
// an owner.
HWND TopLevelOf(HWND hwnd) {
  while (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) hwnd = GetParent(hwnd);
  return hwnd;
}

// The deepest shown window at a screen point inside `window`; later children lie on top.
HWND WindowAt(HWND window, POINT screen) {
  const std::vector<HWND> children = kitui::ChildrenOf(window);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    RECT rc;
    if (IsWindowVisible(*it) && GetWindowRect(*it, &rc) && rc.Contains(screen)) return WindowAt(*it, screen);
  }
  return window;
}

// Sends a mouse message to the capturing window, else to the window on top at that point.
// Returns the window that took it (nullptr when that window is disabled).
HWND SendMouse(HWND within, UINT msg, WPARAM keys, POINT screen) {
  // Asked again for each message, because the handler of a button press may take the capture; the
  // moves and the release must then follow it.
  HWND target = GetCapture();
  if (!target) target = WindowAt(TopLevelOf(within), screen);
  if (!IsWindowEnabled(target)) return nullptr;
  POINT pt = screen;
  ScreenToClient(target, &pt);
  // With the capture held, the point may lie left of or above the target. The negative coordinates
  // survive the packing because GET_X_LPARAM and GET_Y_LPARAM restore the sign.
  SendMessage(target, msg, keys, MAKELPARAM(pt.x, pt.y));
  return target;
}

enum class Press { Single, Double, Right };

bool PressControl(CControlUI* control, Press press) {
  HWND owner = WindowOf(control);
  // A missing control has a null owner, so the control is tested before the owner is used.
  if (!control || !control->IsVisible() || !IsWindowVisible(owner) || !IsWindowEnabled(owner)) return false;
  const RECT rc = control->GetPos();
  RECT client;
  GetClientRect(owner, &client);
  // The centre is rounded by integer division: a control from 10 to 31 is pressed at 20.
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  if (rc.IsEmpty() || !client.Contains(pt)) return false;
  // The control is not touched after this point, as the handlers run by these messages may destroy
  // it; only the window and the point are used.
  SetFocus(owner);
  ClientToScreen(owner, &pt);
  // The window that takes this first move decides the result. The button messages go out whatever
  // the answer, so a covering window gets the whole click.
  HWND target = SendMouse(owner, WM_MOUSEMOVE, 0, pt);
  if (press == Press::Right) {
    SendMouse(owner, WM_RBUTTONDOWN, MK_RBUTTON, pt);
    SendMouse(owner, WM_RBUTTONUP, 0, pt);
  } else {
    SendMouse(owner, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    SendMouse(owner, WM_LBUTTONUP, 0, pt);
    if (press == Press::Double) {
      SendMouse(owner, WM_LBUTTONDBLCLK, MK_LBUTTON, pt);
      SendMouse(owner, WM_LBUTTONUP, 0, pt);
    }
  }
  return target == owner;
}

// Oldest first; each modal loop that starts takes one.
std::deque<std::function<void(HWND)>> g_modalActions;

// Notes when a message posted after others arrives: those were handled by then.
class PostedMarker : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"PostedMarker"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_USER) reached = true;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  bool reached = false;
};

}  // namespace

CControlUI* FindControl(HWND hwnd, const std::wstring& name) { return Search(hwnd, name); }

CControlUI* FindInRow(HWND hwnd, const std::wstring& list, int row, const std::wstring& name) {
  // A control of that name that is not a list gives null here, the same as a missing one.
  auto* rows = dynamic_cast<CListUI*>(Search(hwnd, list));
  CControlUI* item = rows && row >= 0 && row < rows->GetCount() ? rows->GetItemAt(row) : nullptr;
  return item ? item->FindControlByName(name) : nullptr;
}

bool Click(HWND hwnd, const std::wstring& name) { return PressControl(Search(hwnd, name), Press::Single); }
bool Click(CControlUI* control) { return PressControl(control, Press::Single); }
bool DoubleClick(HWND hwnd, const std::wstring& name) { return PressControl(Search(hwnd, name), Press::Double); }
bool RightClick(HWND hwnd, const std::wstring& name) { return PressControl(Search(hwnd, name), Press::Right); }

bool Drag(HWND hwnd, POINT from, POINT to) {
  if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd)) return false;
  // Both ends are kept in screen coordinates, so the path stays put on the screen even if the drag
  // moves the window.
  ClientToScreen(hwnd, &from);
  ClientToScreen(hwnd, &to);
  SendMouse(hwnd, WM_MOUSEMOVE, 0, from);
  SendMouse(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, from);
  constexpr int kSteps = 8;
  // Multiplying before dividing keeps the rounding from adding up and makes the last step land
  // exactly on the end: from 0 to 20 the steps are 2, 5, 7, 10, 12, 15, 17 and 20.
  for (int i = 1; i <= kSteps; ++i)
    SendMouse(hwnd, WM_MOUSEMOVE, MK_LBUTTON,
              {from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
  SendMouse(hwnd, WM_LBUTTONUP, 0, to);
  return true;
}

void PostDrag(HWND hwnd, POINT from, POINT to) {
  // Posted straight to hwnd in its client coordinates, with no look at the capture or at covering
  // windows.
  const auto post = [hwnd](UINT msg, WPARAM keys, POINT at) { PostMessage(hwnd, msg, keys, MAKELPARAM(at.x, at.y)); };
  post(WM_MOUSEMOVE, 0, from);
  post(WM_LBUTTONDOWN, MK_LBUTTON, from);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i)
    post(WM_MOUSEMOVE, MK_LBUTTON, {from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
  post(WM_LBUTTONUP, 0, to);
  ServePostedMessages();
}

// The wait ends when the marker's own message arrives, or after ten seconds without a report.
// Messages that handlers post in the meantime queue behind the marker and may still be waiting on
// return.
void ServePostedMessages() {
  PostedMarker marker;
  marker.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 1, 1);
  PostMessage(marker, WM_USER);
  WaitServingMessages([&] { return marker.reached; }, std::chrono::seconds(10));
}

void OnNextModal(std::function<void(HWND)> action) {
  g_modalActions.push_back(std::move(action));
  // The hook stays installed after the queue runs dry and then does nothing.
  kitui::SetModalStartHook([](HWND hwnd) {
    if (g_modalActions.empty()) return;
    // Taken off the queue before it runs: the action may itself open a modal loop, which must get
    // the next action and not this one again.
    auto next = std::move(g_modalActions.front());
    g_modalActions.pop_front();
    next(hwnd);
  });
}

void DropModalActions() { g_modalActions.clear(); }

void AdvanceTime(std::chrono::milliseconds by) { kitui::AdvanceVirtualClock(by); }

bool Select(HWND hwnd, const std::wstring& name) {
  auto* option = dynamic_cast<COptionUI*>(Search(hwnd, name));
  if (!option) return false;
  if (!option->IsSelected()) Click(hwnd, name);
  // Looked up again because the click's handlers may have rebuilt the controls. The answer is the
  // option's final state, not whether the click went through.
  option = dynamic_cast<COptionUI*>(Search(hwnd, name));
  return option && option->IsSelected();
}

bool Wheel(HWND hwnd, const std::wstring& name, int delta) {
  CControlUI* control = Search(hwnd, name);
  HWND owner = WindowOf(control);
  if (!control || !control->IsVisible() || !IsWindowEnabled(owner)) return false;
  const RECT rc = control->GetPos();
  POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  ClientToScreen(owner, &pt);
  // The wheel message carries screen coordinates, unlike the button messages. The cast to 16 bits
  // keeps a negative turn within its word: a delta of -1 becomes -120, stored as 0xFF88.
  SendMessage(owner, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta * WHEEL_DELTA)) << 16,
              MAKELPARAM(pt.x, pt.y));
  return true;
}

bool TypeText(HWND hwnd, const std::wstring& name, const std::wstring& text) {
  auto* edit = dynamic_cast<CEditUI*>(Search(hwnd, name));
  if (!edit || !edit->IsVisible() || !edit->IsEnabled() || edit->IsReadOnly()) return false;
  // The text arrives in one call, with no key message for each character.
  edit->OnNativeTextChanged(text);
  return true;
}

void PressKey(HWND hwnd, WPARAM virtualKey, LPARAM modifiers) {
  SendMessage(hwnd, WM_KEYDOWN, virtualKey, modifiers);
  SendMessage(hwnd, WM_KEYUP, virtualKey, modifiers);
}

void DropFiles(HWND hwnd, const std::vector<std::wstring>& paths) { DeliverDroppedFiles(hwnd, paths); }

void AnswerNextChooser(const std::vector<std::wstring>& paths) { kitui::QueueChooserAnswer(paths); }
// An empty list of paths stands for cancelling.
void CancelNextChooser() { kitui::QueueChooserAnswer({}); }
std::optional<ChooserRequest> LastChooserRequest() { return kitui::LastChooserRequest(); }

void SetScreen(const MonitorInfo& monitor, cairo_surface_t* picture) { kitui::SetHeadlessScreen(monitor, picture); }
void FailScreenSnapshots(const std::string& error) { kitui::FailHeadlessSnapshots(error); }
void HoldHotKeyElsewhere(UINT modifiers, UINT virtualKey, bool held) {
  kitui::HoldHotKeyElsewhere(modifiers, virtualKey, held);
}
bool PressHotKey(UINT modifiers, UINT virtualKey) { return kitui::DeliverHotKey(modifiers, virtualKey); }

// A missing control and one without text both give an empty string.
std::wstring GetText(HWND hwnd, const std::wstring& name) {
  CControlUI* control = Search(hwnd, name);
  return control ? control->GetText() : std::wstring();
}

bool IsVisible(HWND hwnd, const std::wstring& name) {
  CControlUI* control = Search(hwnd, name);
  return control && control->IsVisible();
}

bool IsEnabled(HWND hwnd, const std::wstring& name) {
  CControlUI* control = Search(hwnd, name);
  return control && control->IsEnabled();
}

bool IsSelected(HWND hwnd, const std::wstring& name) {
  auto* option = dynamic_cast<COptionUI*>(Search(hwnd, name));
  return option && option->IsSelected();
}

RECT GetRect(HWND hwnd, const std::wstring& name) {
  CControlUI* control = Search(hwnd, name);
  return control ? control->GetPos() : RECT{};
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return WaitServingMessages(condition, timeout);
}

}  // namespace uitest
