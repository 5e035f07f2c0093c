#pragma once
// The screen pieces of the GTK backend: the monitors and the pointer, pictures of the screen and
// global hot keys, on X11 or through the desktop portal. Internal to kit/ui; interface thread only.
#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "kit/ui/monitors.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/types.h"

namespace kitui {

std::vector<DesktopMonitor> GtkMonitors();
MonitorInfo GtkPrimaryMonitor();
std::optional<POINT> GtkPointerPosition();
// True while the X server shows the window (mapped and viewable), whatever GDK has been told.
bool X11IsViewable(GdkWindow* window);
// The area's part of the X root window.
ScreenSnapshot X11RootSnapshot(const MonitorInfo& monitor);
// A passive grab of the key on the root window with and without NumLock and CapsLock; false
// when another client holds it or the display is no X display.
bool X11GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
void X11ReleaseHotKey(HWND hwnd, int id);
// A window that goes takes its hot keys with it.
void X11ReleaseHotKeysOf(HWND hwnd);

}  // namespace kitui
