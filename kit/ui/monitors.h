#pragma once
// The desktop's monitors: where windows are centred (the monitor that holds the pointer) and kept
// (the monitor a window lies on most), and the virtual screen that holds them all.
#include <optional>
#include <vector>

#include "kit/ui/types.h"

struct DesktopMonitor {
  RECT rect;      // screen coordinates, window units
  RECT workArea;  // the part panels and docks leave to windows
  int scale = 1;  // device pixels per window unit
  bool primary = false;
};

// Every monitor, asked of the desktop each time (monitors laid out while the program runs count);
// never empty.
std::vector<DesktopMonitor> DesktopMonitors();
// The smallest rectangle that holds every monitor.
RECT VirtualScreen(const std::vector<DesktopMonitor>& monitors);
// The monitor that holds point, else the primary one (the first when none is marked primary).
const DesktopMonitor& MonitorAt(const std::vector<DesktopMonitor>& monitors, std::optional<POINT> point);
// The monitor that rect overlaps most; the one at point when it overlaps none.
const DesktopMonitor& MonitorOf(const std::vector<DesktopMonitor>& monitors, const RECT& rect,
                                std::optional<POINT> point);
// Where the pointer is, in screen coordinates; none where the desktop does not tell.
std::optional<POINT> PointerPosition();
