#pragma once
// The screen pieces of the GTK backend: the primary monitor, pictures of it and global hot
// keys, on X11 or through the desktop portal. Internal to kit/ui; interface thread only.
#include <gdk/gdk.h>

#include "kit/ui/screen_snapshot.h"
#include "kit/ui/types.h"

namespace kitui {

MonitorInfo GtkPrimaryMonitor();
// The part of the primary monitor that panels and docks leave to windows.
RECT GtkPrimaryWorkArea();
// True while the X server shows the window (mapped and viewable), whatever GDK has been told.
bool X11IsViewable(GdkWindow* window);
// The monitor's part of the X root window.
ScreenSnapshot X11RootSnapshot(const MonitorInfo& monitor);
// A passive grab of the key on the root window with and without NumLock and CapsLock; false
// when another client holds it or the display is no X display.
bool X11GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
void X11ReleaseHotKey(HWND hwnd, int id);
// A window that goes takes its hot keys with it.
void X11ReleaseHotKeysOf(HWND hwnd);

}  // namespace kitui
