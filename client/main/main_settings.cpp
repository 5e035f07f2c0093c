// The main window's side of the settings window: the capture hot key it holds, and closing.
#include "client/main/main_wnd.h"

#include "client/ui/settings_wnd.h"
#include "kit/ui/global_hot_key.h"

bool CMainWnd::GrabCaptureKey(const HotKey& key) {
  UnregisterHotKey(m_hWnd, kCaptureHotKeyId);
  m_captureKeyHeld = RegisterHotKey(m_hWnd, kCaptureHotKeyId, key.modifiers, key.virtualKey);
  if (m_captureKeyHeld) m_captureKey = key;
  return m_captureKeyHeld;
}

void CMainWnd::OpenSettings() {
  // The key is let go while the window is open, so pressing it in the key field sets it rather
  // than starting a capture.
  const bool held = m_captureKeyHeld;
  const HotKey before = m_captureKey;
  UnregisterHotKey(m_hWnd, kCaptureHotKeyId);
  m_captureKeyHeld = false;
  // The batch page changes its output by itself.
  if (m_batchPage) m_choices.batchOutput = m_batchPage->Output();
  if (RunSettingsWindow(m_hWnd, m_choices, [this](const HotKey& key) { return GrabCaptureKey(key); })) {
    if (m_batchPage) m_batchPage->ShowOutput(m_choices.batchOutput);
    return;
  }
  if (held) GrabCaptureKey(before);
}
