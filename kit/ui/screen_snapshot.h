#pragma once
// The part of the screen the full-screen capture covers and pictures of it. On X11 that is every
// monitor, pictured from the root window; in a Wayland session, where the root window is black
// outside X clients and a window lies on one output, the primary monitor, pictured by the desktop
// portal's Screenshot interface.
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
// The capture's area: on X11 the virtual screen (all monitors; X11 has one scale for them all),
// in a Wayland session the primary monitor.
MonitorInfo CaptureArea();

struct ScreenSnapshot {
  // RGB24, scale × the capture area's size in device pixels, its device scale set to the scale; null
  // when no picture could be taken.
  CairoSurfacePtr picture;
  int scale = 1;
  std::string error;  // why there is no picture
};
ScreenSnapshot TakeScreenSnapshot();

// WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland.
bool IsWaylandSession();
