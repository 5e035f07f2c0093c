#pragma once
// Notifications from controls to windows, and the events the paint manager gives controls.
#include <map>
#include <string>

#include "kit/ui/types.h"

class CControlUI;

// Notification types.
inline constexpr const wchar_t* DUI_MSGTYPE_CLICK = L"click";
inline constexpr const wchar_t* DUI_MSGTYPE_SELECTCHANGED = L"selectchanged";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMSELECT = L"itemselect";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMCLICK = L"itemclick";
inline constexpr const wchar_t* DUI_MSGTYPE_ITEMDBCLICK = L"itemactivate";
inline constexpr const wchar_t* DUI_MSGTYPE_TEXTCHANGED = L"textchanged";
inline constexpr const wchar_t* DUI_MSGTYPE_RETURN = L"return";
inline constexpr const wchar_t* DUI_MSGTYPE_SETFOCUS = L"setfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_KILLFOCUS = L"killfocus";
inline constexpr const wchar_t* DUI_MSGTYPE_WINDOWINIT = L"windowinit";
inline constexpr const wchar_t* DUI_MSGTYPE_TIMER = L"timer";
inline constexpr const wchar_t* DUI_MSGTYPE_HEADERCLICK = L"headerclick";
inline constexpr const wchar_t* DUI_MSGTYPE_VALUECHANGED = L"valuechanged";
inline constexpr const wchar_t* DUI_MSGTYPE_DBCLICK = L"dbclick";

struct TNotifyUI {
  std::wstring sType;
  std::wstring sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};

// Receives the notifications of one part of a window: controls inside a container with
// virtualwnd="NAME" are sent to the pump registered under NAME (AddVirtualWnd).
class CNotifyPump {
 public:
  virtual ~CNotifyPump() = default;
  bool AddVirtualWnd(const std::wstring& name, CNotifyPump* pump);
  bool RemoveVirtualWnd(const std::wstring& name);
  // Routes to the virtual window's pump when there is one, else to this pump's handlers.
  void NotifyPump(TNotifyUI& msg);
  virtual void OnClick(TNotifyUI&) {}
  virtual void OnSelectChanged(TNotifyUI&) {}
  virtual void OnItemSelect(TNotifyUI&) {}
  virtual void OnTextChanged(TNotifyUI&) {}

 protected:
  // This pump's own dispatch by notification type.
  virtual void HandleNotify(TNotifyUI& msg);

 private:
  std::map<std::wstring, CNotifyPump*> m_virtualWnds;
};

enum EventTypeUI {
  UIEVENT_MOUSEMOVE = 1,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_DBLCLICK,
  UIEVENT_SCROLLWHEEL,
  UIEVENT_KEYDOWN,
  UIEVENT_CHAR,
  UIEVENT_SETFOCUS,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
};

struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  wchar_t chKey = 0;
  WPARAM wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
