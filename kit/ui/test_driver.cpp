#include "kit/ui/test_driver.h"

#include "kit/ui/button.h"
#include "kit/ui/edit.h"
#include "kit/ui/headless_backend.h"
#include "kit/ui/messages.h"
#include "kit/ui/window.h"
#include "kit/ui/window_impl_base.h"
#include "kit/ui/window_system.h"

namespace uitest {
namespace {

CControlUI* Search(HWND hwnd, const std::wstring& name) {
  WindowRecord* record = kitui::FindRecord(hwnd);
  if (!record) return nullptr;
  if (auto* window = dynamic_cast<WindowImplBase*>(record->wnd)) {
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

}  // namespace

CControlUI* FindControl(HWND hwnd, const std::wstring& name) { return Search(hwnd, name); }

bool Click(HWND hwnd, const std::wstring& name) {
  CControlUI* control = Search(hwnd, name);
  HWND owner = WindowOf(control);
  if (!control || !control->IsVisible() || !IsWindowVisible(owner) || !IsWindowEnabled(owner)) return false;
  const RECT rc = control->GetPos();
  RECT client;
  GetClientRect(owner, &client);
  const POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  if (rc.IsEmpty() || !client.Contains(pt)) return false;
  SetFocus(owner);
  const LPARAM at = MAKELPARAM(pt.x, pt.y);
  SendMessage(owner, WM_MOUSEMOVE, 0, at);
  SendMessage(owner, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessage(owner, WM_LBUTTONUP, 0, at);
  return true;
}

bool Select(HWND hwnd, const std::wstring& name) {
  auto* option = dynamic_cast<COptionUI*>(Search(hwnd, name));
  if (!option) return false;
  if (!option->IsSelected()) Click(hwnd, name);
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
  SendMessage(owner, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(delta * WHEEL_DELTA)) << 16,
              MAKELPARAM(pt.x, pt.y));
  return true;
}

bool TypeText(HWND hwnd, const std::wstring& name, const std::wstring& text) {
  auto* edit = dynamic_cast<CEditUI*>(Search(hwnd, name));
  if (!edit || !edit->IsVisible() || !edit->IsEnabled() || edit->IsReadOnly()) return false;
  edit->OnNativeTextChanged(text);
  return true;
}

void PressKey(HWND hwnd, WPARAM virtualKey) {
  SendMessage(hwnd, WM_KEYDOWN, virtualKey, 0);
  SendMessage(hwnd, WM_KEYUP, virtualKey, 0);
}

void DropFiles(HWND hwnd, const std::vector<std::wstring>& paths) { DeliverDroppedFiles(hwnd, paths); }

void AnswerNextChooser(const std::vector<std::wstring>& paths) { kitui::QueueChooserAnswer(paths); }
void CancelNextChooser() { kitui::QueueChooserAnswer({}); }
std::optional<ChooserRequest> LastChooserRequest() { return kitui::LastChooserRequest(); }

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
