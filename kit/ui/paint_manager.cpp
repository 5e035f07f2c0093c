/*
 * Turns one window's messages into events for its tree of controls, and keeps the fonts, pictures
 * and timers the tree uses. Init supplies the window handle, without which MessageHandler does
 * nothing, and AttachDialog takes over the tree. Mouse messages go to the control under the
 * pointer or the one being pressed, keys to the focused one, all through SendEvent; SendNotify
 * reports outwards to the registered notifiers. Layout is lazy: changes set m_bUpdateNeeded, and
 * UpdateLayout does the work before painting or hit testing. Focus, hover, press and timers hold
 * plain pointers, so ReapControl must run before a control's memory goes.
 */
#include "kit/ui/paint_manager.h"

#include <cxxabi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/ui/backend.h"
#include "kit/ui/control.h"
#include "kit/ui/window.h"
#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"

namespace {

HINSTANCE g_instance = nullptr;
std::wstring g_resourcePath;

// Leaves bytes untouched when the file can't be opened; an empty file is a success with empty
// bytes.
bool ReadDiskFile(const std::wstring& path, std::string& bytes) {
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  bytes = out.str();
  return true;
}

std::wstring Slashes(std::wstring s) {
  std::replace(s.begin(), s.end(), L'\\', L'/');
  return s;
}

// Folds A to Z only, whatever the locale, so storing and looking up a control name give the same
// key.
std::wstring LowerAscii(std::wstring s) {
  for (auto& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

// Package pictures by their normalised name; files on disk by path and modification time, so a
// file replaced on disk (a downloaded avatar) is read again.
std::wstring ImageKey(const std::wstring& name) {
  if (name.empty() || name[0] != L'/') return SkinPackage::NormalizeName(name);
  struct stat st;
  // A file that can't be examined is keyed by its bare path. Once it appears, its key gains time
  // and size, so an earlier failure cached under the bare path doesn't hide it.
  if (stat(WideToUtf8(name).c_str(), &st) != 0) return name;
  return name + L"|" + std::to_wstring(st.st_mtim.tv_sec) + L"." + std::to_wstring(st.st_mtim.tv_nsec) + L"|" +
         std::to_wstring(st.st_size);
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

// m_pRoot is declared before the timers, option groups and notifiers, so leaving it to implicit
// destruction would delete the controls after those members were gone.
CPaintManagerUI::~CPaintManagerUI() {
  // Controls report their deletion back here, so the tree goes while the rest still stands.
  m_pRoot.reset();
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }
void CPaintManagerUI::SetResourcePath(const std::wstring& folder) { g_resourcePath = folder; }
const std::wstring& CPaintManagerUI::GetResourcePath() { return g_resourcePath; }

void CPaintManagerUI::Init(HWND hwnd) { m_hWnd = hwnd; }

// A package, when set, is the only source for relative names: a miss there does not fall back to
// the folder. Without one, m_folder wins over the process-wide path.
bool CPaintManagerUI::ReadResource(const std::wstring& name, std::string& bytes) const {
  if (name.empty()) return false;
  if (name[0] == L'/') return ReadDiskFile(name, bytes);
  if (m_package) return m_package->Read(name, bytes);
  const std::wstring folder = m_folder.empty() ? g_resourcePath : m_folder;
  // No separator is inserted, so the folder must end in a slash: "skin/" and "main.xml" give
  // "skin/main.xml".
  return ReadDiskFile(Slashes(folder + name), bytes);
}

// Takes ownership of root. The focus, hover and press pointers are cleared before reset deletes
// the previous tree, since they may point into it.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (!root) return false;
  m_pFocus = m_pEventHover = m_pEventClick = nullptr;
  m_pRoot.reset(root);
  root->SetManager(this, nullptr, true);
  m_bUpdateNeeded = true;
  Invalidate();
  return true;
}

void CPaintManagerUI::ReapControl(CControlUI* control) {
  if (m_pFocus == control) m_pFocus = nullptr;
  if (m_pEventHover == control) m_pEventHover = nullptr;
  if (m_pEventClick == control) {
    m_pEventClick = nullptr;
    // The pressed control is what the capture serves; keeping it would leave the mouse held with
    // no control to receive the release.
    if (m_bMouseCapture) ReleaseCapture();
  }
  KillTimers(control);
  m_bUpdateNeeded = true;
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
  return m_pRoot && !name.empty() ? m_pRoot->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const { return ControlAt(pt); }

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
  return parent && !name.empty() ? parent->FindControlByName(name) : nullptr;
}

// found is null when the name is missing, and non-null when the control exists but the cast to the
// wanted type failed; the two cases get different messages.
void CPaintManagerUI::ReportLookupFailure(CControlUI* found, const std::wstring& name,
                                          const std::type_info& wanted) const {
  int status = 0;
  // The demangled name is allocated with malloc, hence the free below, which also accepts null. If
  // demangling fails, the raw type name is printed.
  char* readable = abi::__cxa_demangle(wanted.name(), nullptr, nullptr, &status);
  const std::string type = status == 0 && readable ? readable : wanted.name();
  std::free(readable);
  const WindowRecord* record = kitui::FindRecord(m_hWnd);
  const std::string window =
      record && record->wnd ? WideToUtf8(record->wnd->GetWindowClassName()) : std::string("(no window)");
  if (found)
    std::fprintf(stderr, "kit/ui: control \"%s\" of window %s is a %s, not a %s\n", WideToUtf8(name).c_str(),
                 window.c_str(), WideToUtf8(found->GetClass()).c_str(), type.c_str());
  else
    std::fprintf(stderr, "kit/ui: window %s has no control \"%s\" (looked up as %s)\n", window.c_str(),
                 WideToUtf8(name).c_str(), type.c_str());
}

CControlUI* CPaintManagerUI::ControlAt(POINT pt) const {
  return m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr;
}

bool CPaintManagerUI::IsCaptionPoint(POINT pt) const {
  RECT client;
  if (!GetClientRect(m_hWnd, &client)) return false;
  // The caption rectangle is not an ordinary one: left, top and right are insets from the client
  // edges, while bottom is a y coordinate. In a client 800 wide, {0, 0, 100, 32} covers x 0 to 699
  // and y 0 to 31. All zeros means no caption.
  const RECT& c = m_rcCaption;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) return false;
  if (!(pt.x >= c.left && pt.x < client.right - c.right && pt.y >= c.top && pt.y < c.bottom)) return false;
  CControlUI* control = ControlAt(pt);
  // Controls that want the mouse, though they lie inside the caption, keep their clicks instead of
  // starting a window move.
  return !control || !control->WantsMouse();
}

void CPaintManagerUI::AddFont(int id, const std::wstring& name, int size, bool bold, bool underline,
                              bool italic, bool isDefault) {
  // A negative id asks for the next one after the highest in use: with fonts 0 and 5 present, the
  // new font becomes 6.
  if (id < 0) id = m_fonts.empty() ? 0 : m_fonts.rbegin()->first + 1;
  m_fonts[id] = MakeFont(name, size, bold, underline, italic);
  if (isDefault) m_defaultFont = id;
  m_bUpdateNeeded = true;
}

// Tries the requested id, then the default font, then the built-in fallback. The pointer belongs
// to m_fonts, and adding a font under the same id replaces the object behind it.
const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
  auto it = m_fonts.find(id);
  if (it == m_fonts.end()) it = m_fonts.find(m_defaultFont);
  return it == m_fonts.end() ? FallbackFont() : it->second.get();
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list) {
  m_defaultAttrs[LowerAscii(controlName)] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(const std::wstring& controlName) const {
  auto it = m_defaultAttrs.find(LowerAscii(controlName));
  return it == m_defaultAttrs.end() ? std::wstring() : it->second;
}

const TImageInfo* CPaintManagerUI::GetImage(const std::wstring& name) {
  if (name.empty()) return nullptr;
  const std::wstring key = ImageKey(name);
  auto it = m_images.find(key);
  if (it != m_images.end()) return it->second.get();
  std::string bytes;
  std::shared_ptr<TImageInfo> image;
  if (ReadResource(name, bytes)) image = DecodeImage(bytes);
  // Failures are stored too, as null, so a missing or undecodable picture is not read again at
  // each paint. The map keeps the image alive behind the returned raw pointer.
  m_images[key] = image;
  return image.get();
}

// The vector belongs to the map and is destroyed when RemoveOptionGroup takes out the last member,
// so don't hold the pointer across removals.
std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(const std::wstring& group) {
  auto it = m_optionGroups.find(group);
  return it == m_optionGroups.end() ? nullptr : &it->second;
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, CControlUI* control) {
  auto& members = m_optionGroups[group];
  if (std::find(members.begin(), members.end(), control) == members.end()) members.push_back(control);
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, CControlUI* control) {
  auto it = m_optionGroups.find(group);
  if (it == m_optionGroups.end()) return;
  std::erase(it->second, control);
  if (it->second.empty()) m_optionGroups.erase(it);
}

// Controls choose their own ids, so two may both use 1. Each pair of control and id is mapped to a
// window timer id of its own, from 0x10000 upwards; setting a pair again reuses its window id with
// the new interval.
bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
  if (!IsWindow(m_hWnd)) return false;
  for (TimerInfo& t : m_timers)
    if (t.control == control && t.localId == id) return ::SetTimer(m_hWnd, t.windowId, elapseMs);
  TimerInfo t{control, id, m_nextTimerId++};
  m_timers.push_back(t);
  return ::SetTimer(m_hWnd, t.windowId, elapseMs);
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->control == control && it->localId == id) {
      ::KillTimer(m_hWnd, it->windowId);
      // The window id is not handed out again, so a timer message already queued for it finds no
      // entry instead of reaching another control.
      m_timers.erase(it);
      return true;
    }
  }
  return false;
}

void CPaintManagerUI::KillTimers(CControlUI* control) {
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->control == control) {
      ::KillTimer(m_hWnd, it->windowId);
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam) {
  if (!control) return;
  TEventUI event;
  event.Type = type;
  event.pSender = control;
  event.ptMouse = pt;
  event.wParam = wParam;
  // The same value fills both fields: mouse handlers read it as key state, while for key events it
  // is the key itself and also goes into chKey.
  event.wKeyState = wParam;
  event.lParam = lParam;
  if (type == UIEVENT_KEYDOWN || type == UIEVENT_CHAR) event.chKey = static_cast<wchar_t>(wParam);
  control->DoEvent(event);
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == m_pFocus) return;
  CControlUI* old = m_pFocus;
  // Changed before any event goes out, so handlers that ask for the focus already see the new
  // control.
  m_pFocus = control;
  if (old) {
    SendEvent(old, UIEVENT_KILLFOCUS, {});
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
  }
  // A handler of the focus loss may have moved the focus elsewhere or deleted the new control,
  // which clears m_pFocus; in both cases the gain is not announced.
  if (m_pFocus == control && control) {
    SendEvent(control, UIEVENT_SETFOCUS, {});
    SendNotify(control, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SetCapture() {
  ::SetCapture(m_hWnd);
  m_bMouseCapture = true;
}

void CPaintManagerUI::ReleaseCapture() {
  ::ReleaseCapture();
  m_bMouseCapture = false;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
  if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end()) return false;
  m_notifiers.push_back(notifier);
  return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  auto it = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
  if (it == m_notifiers.end()) return false;
  m_notifiers.erase(it);
  return true;
}

void CPaintManagerUI::SendNotify(CControlUI* control, const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = control;
  msg.sVirtualWnd = control ? control->GetVirtualWnd() : std::wstring();
  msg.wParam = wParam;
  msg.lParam = lParam;
  // Walks a copy because a notifier may add or remove others while handling the message. The
  // lookup skips those removed meanwhile; those added wait for the next notification. All of them
  // share one msg, so a change made by one is seen by the next.
  for (INotifyUI* notifier : std::vector<INotifyUI*>(m_notifiers)) {
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) continue;
    notifier->Notify(msg);
  }
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
  if (std::find(m_preFilters.begin(), m_preFilters.end(), filter) != m_preFilters.end()) return false;
  m_preFilters.push_back(filter);
  return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
  auto it = std::find(m_preFilters.begin(), m_preFilters.end(), filter);
  if (it == m_preFilters.end()) return false;
  m_preFilters.erase(it);
  return true;
}

// Filters run in the order they were added, and the first to set handled ends the walk and
// supplies the result.
LRESULT CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  for (IMessageFilterUI* filter : std::vector<IMessageFilterUI*>(m_preFilters)) {
    LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) return result;
  }
  return 0;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  lRes = 0;
  if (!m_hWnd) return false;
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_SIZE:
      m_bUpdateNeeded = true;
      Invalidate();
      return false;
    case WM_TIMER:
      for (const TimerInfo& t : m_timers)
        if (t.windowId == wParam) {
          // Returns straight after the event, because the handler may set or kill timers and so
          // invalidate the loop over m_timers.
          SendEvent(t.control, UIEVENT_TIMER, {}, t.localId);
          return true;
        }
      return false;
    case WM_MOUSEMOVE: {
      UpdateLayout();
      // During a press, moves go to the pressed control even outside its bounds, and hover stays
      // as it was until the release.
      if (m_bMouseCapture && m_pEventClick) {
        SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam);
        return false;
      }
      CControlUI* hover = ControlAt(pt);
      if (hover != m_pEventHover) {
        CControlUI* old = m_pEventHover;
        // Updated before the leave and enter events, so GetHotControl gives the new control inside
        // their handlers. Either side may be null, which SendEvent ignores.
        m_pEventHover = hover;
        SendEvent(old, UIEVENT_MOUSELEAVE, pt, wParam);
        SendEvent(m_pEventHover, UIEVENT_MOUSEENTER, pt, wParam);
        kitui::GetBackend().SetCursor(m_hWnd, m_pEventHover && m_pEventHover->IsEnabled()
                                                  ? m_pEventHover->GetCursor()
                                                  : CursorKind::Arrow);
        kitui::GetBackend().SetToolTip(m_hWnd, m_pEventHover ? m_pEventHover->GetToolTip() : std::wstring());
      }
      SendEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam);
      return false;
    }
    case WM_MOUSELEAVE:
      if (m_pEventHover && !m_bMouseCapture) {
        CControlUI* old = m_pEventHover;
        m_pEventHover = nullptr;
        SendEvent(old, UIEVENT_MOUSELEAVE, pt, wParam);
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      UpdateLayout();
      CControlUI* control = ControlAt(pt);
      // Only a single press starts a window move; a double click on the caption goes on to the
      // control. So does a press for which the backend declines the drag.
      if (uMsg == WM_LBUTTONDOWN && IsCaptionPoint(pt)) {
        POINT screen = pt;
        ClientToScreen(m_hWnd, &screen);
        // The desktop takes the rest of this press; no control sees it.
        if (kitui::GetBackend().BeginMoveDrag(m_hWnd, screen)) return false;
      }
      if (!control || !control->IsEnabled()) return false;
      m_pEventClick = control;
      SetFocus(control);
      SetCapture();
      SendEvent(control, uMsg == WM_LBUTTONDOWN ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, pt, wParam);
      return false;
    }
    case WM_LBUTTONUP: {
      CControlUI* control = m_pEventClick;
      // Cleared before the event, so the press is already over for the handler. The control that
      // took the press gets the release wherever the pointer is now.
      m_pEventClick = nullptr;
      if (m_bMouseCapture) ReleaseCapture();
      SendEvent(control, UIEVENT_BUTTONUP, pt, wParam);
      return false;
    }
    case WM_MOUSEWHEEL: {
      UpdateLayout();
      POINT client = pt;
      // Unlike the other mouse messages, the wheel carries screen coordinates, which must be
      // converted before the hit test.
      ScreenToClient(m_hWnd, &client);
      SendEvent(ControlAt(client), UIEVENT_SCROLLWHEEL, client, wParam);
      return false;
    }
    case WM_KEYDOWN:
      // lParam: the MOD_* flags held (the backends' own convention).
      if (m_pFocus) SendEvent(m_pFocus, UIEVENT_KEYDOWN, {}, wParam, lParam);
      return false;
    default:
      return false;
  }
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
  if (m_hWnd) InvalidateRect(m_hWnd, &rc);
}

void CPaintManagerUI::Invalidate() {
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr);
}

void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot) return;
  RECT client;
  if (!GetClientRect(m_hWnd, &client)) return;
  const SIZE size{client.right, client.bottom};
  if (!m_bUpdateNeeded && size.cx == m_laidOutSize.cx && size.cy == m_laidOutSize.cy) return;
  // Reset before SetPos, so a request for another layout made while the tree is being placed
  // survives to the next call.
  m_bUpdateNeeded = false;
  m_laidOutSize = size;
  m_pRoot->SetPos(client, false);
}

void CPaintManagerUI::Paint(cairo_t* cr, const RECT& rcPaint) {
  UpdateLayout();
  if (!m_pRoot) return;
  cairo_save(cr);
  if (m_szRoundCorner.cx > 0 || m_szRoundCorner.cy > 0) {
    RECT client;
    GetClientRect(m_hWnd, &client);
    // The clip follows the whole client area, not rcPaint, so a partial repaint keeps the same
    // corners. The save and restore pair stops it from leaking to the caller's context.
    CRenderEngine::RoundRectPath(cr, client, m_szRoundCorner.cx, m_szRoundCorner.cy);
    cairo_clip(cr);
  }
  m_pRoot->DoPaint(cr, rcPaint);
  cairo_restore(cr);
}
