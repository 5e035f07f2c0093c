#pragma once
// Key combinations that reach a window from anywhere on the desktop: WM_HOTKEY with the id as
// wParam and MAKELPARAM(modifiers, virtual key) as lParam. On X11 a grab of the key on the root
// window (whatever NumLock and CapsLock say); in a Wayland session the desktop portal's global
// shortcuts where the portal offers them.
#include "kit/ui/types.h"

// modifiers: MOD_* flags; virtualKey: '0'-'9', 'A'-'Z'. False when another program holds the
// combination or the desktop offers no way to register it.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
bool UnregisterHotKey(HWND hwnd, int id);
// Whether this desktop lets programs register hot keys at all (a Wayland desktop whose portal has
// no global shortcuts does not), so a refusal can be told apart from another program's hold.
bool DesktopOffersHotKeys();
