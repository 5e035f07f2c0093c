#pragma once
// Global hot keys of a Wayland session: a session of the desktop portal's GlobalShortcuts
// interface with one shortcut per hot key; its Activated signal becomes WM_HOTKEY. Interface
// thread only.
#include "kit/ui/types.h"

// Whether the session's portal has the GlobalShortcuts interface.
bool PortalOffersShortcuts();
// False when the portal does not offer global shortcuts or the desktop refused the binding.
bool PortalBindShortcut(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
void PortalReleaseShortcut(HWND hwnd, int id);
// A window that goes takes its shortcuts with it.
void PortalReleaseShortcutsOf(HWND hwnd);
