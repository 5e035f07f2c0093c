/*
 * Shows a hot key as label text and replaces it with the next valid combination pressed while
 * listening. Listen switches the text between prompt and key; DoEvent starts it on a mouse press
 * and ends it on a valid key, Escape or lost focus.
 */
#include "kit/ui/key_capture.h"

#include "kit/ui/paint_manager.h"

void CKeyCaptureUI::SetHotKey(const HotKey& key) {
  m_key = key;
  if (!m_listening) SetText(HotKeyText(key, true));
}

void CKeyCaptureUI::Listen(bool listening) {
  m_listening = listening;
  SetText(listening ? m_prompt : HotKeyText(m_key, true));
}

void CKeyCaptureUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) Listen(true);
      return;
    case UIEVENT_KILLFOCUS:
      Listen(false);
      break;
    case UIEVENT_KEYDOWN:
      if (!m_listening) break;
      if (event.chKey == VK_ESCAPE) {
        Listen(false);
      } else if (const HotKey pressed{static_cast<UINT>(event.lParam), static_cast<UINT>(event.chKey)};
                 IsHotKey(pressed)) {
        // Stored before Listen(false), which builds the text from m_key, and before the
        // notification, whose handler may read GetHotKey.
        m_key = pressed;
        Listen(false);
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CKeyCaptureUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"prompt") m_prompt = value;
  else CLabelUI::SetAttribute(name, value);
}
