/*
 * Chooses which part of the screen a capture covers, by session type, and passes requests for
 * pictures on to the backend.
 */
#include "kit/ui/screen_snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/ui/backend.h"
#include "kit/ui/monitors.h"

MonitorInfo PrimaryMonitor() {
  return kitui::GetBackend().PrimaryMonitor();
}

MonitorInfo CaptureArea() {
  if (IsWaylandSession()) return PrimaryMonitor();
  const std::vector<DesktopMonitor> monitors = DesktopMonitors();
  int scale = 1;
  // The largest scale wins: monitors at 1 and 2 give 2, and no monitors leave 1.
  for (const DesktopMonitor& m : monitors) scale = std::max(scale, m.scale);
  return {VirtualScreen(monitors), scale};
}

ScreenSnapshot TakeScreenSnapshot() {
  return kitui::GetBackend().TakeSnapshot();
}

bool IsWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (session && std::strcmp(session, "wayland") == 0);
}
