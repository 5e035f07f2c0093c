/*
 * Forwards hot key calls to the current backend; registering first demands an existing window,
 * while unregistering reports true whatever the backend did.
 */
#include "kit/ui/global_hot_key.h"

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"

bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  return IsWindow(hwnd) && kitui::GetBackend().GrabHotKey(hwnd, id, modifiers, virtualKey);
}

bool DesktopOffersHotKeys() { return kitui::GetBackend().OffersHotKeys(); }

bool UnregisterHotKey(HWND hwnd, int id) {
  kitui::GetBackend().ReleaseHotKey(hwnd, id);
  return true;
}
