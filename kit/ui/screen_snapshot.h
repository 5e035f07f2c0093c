#pragma once
// The primary monitor and pictures of it, for the full-screen capture. On X11 the picture comes
// from the root window; in a Wayland session, where the root window is black outside X clients,
// from the desktop portal's Screenshot interface.
#include <cairo.h>

#include <memory>
#include <string>

#include "kit/ui/types.h"

struct CairoSurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceFree>;

struct MonitorInfo {
  RECT rect;      // screen coordinates, window units
  int scale = 1;  // device pixels per window unit
};
MonitorInfo PrimaryMonitor();

struct ScreenSnapshot {
  // RGB24, scale × the monitor's size in device pixels, its device scale set to the scale; null
  // when no picture could be taken.
  CairoSurfacePtr picture;
  int scale = 1;
  std::string error;  // why there is no picture
};
ScreenSnapshot TakeScreenSnapshot();

// WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
bool IsWaylandSession();
