#pragma once
// The screen picture of a Wayland session: the desktop portal's Screenshot interface, not
// interactive; the primary monitor's part of the picture it writes (the file is removed).
#include "kit/ui/screen_snapshot.h"

ScreenSnapshot PortalScreenSnapshot(const MonitorInfo& monitor);
