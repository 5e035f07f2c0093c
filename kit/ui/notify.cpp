/*
 * Passes a notification to the pump registered under its virtual window name, or else calls the
 * handler for its type here.
 */
#include "kit/ui/notify.h"

bool CNotifyPump::AddVirtualWnd(const std::wstring& name, CNotifyPump* pump) {
  if (name.empty() || !pump) return false;
  // emplace keeps an existing entry, so a second pump under a taken name is refused with false.
  return m_virtualWnds.emplace(name, pump).second;
}

bool CNotifyPump::RemoveVirtualWnd(const std::wstring& name) { return m_virtualWnds.erase(name) != 0; }

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.empty()) {
    auto it = m_virtualWnds.find(msg.sVirtualWnd);
    // A name not registered here falls through to this pump's own handlers.
    if (it != m_virtualWnds.end()) {
      it->second->NotifyPump(msg);
      return;
    }
  }
  HandleNotify(msg);
}

void CNotifyPump::HandleNotify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
  else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) OnSelectChanged(msg);
  else if (msg.sType == DUI_MSGTYPE_ITEMSELECT) OnItemSelect(msg);
  else if (msg.sType == DUI_MSGTYPE_TEXTCHANGED) OnTextChanged(msg);
}
