#include "kit/ui/screen_snapshot.h"

#include <cstdlib>
#include <cstring>

#include "kit/ui/backend.h"

MonitorInfo PrimaryMonitor() {
  return kitui::GetBackend().PrimaryMonitor();
}

ScreenSnapshot TakeScreenSnapshot() {
  return kitui::GetBackend().TakeSnapshot();
}

bool IsWaylandSession() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (display && *display) || (session && std::strcmp(session, "wayland") == 0);
}
