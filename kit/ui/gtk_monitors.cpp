// The monitors of the GTK backend: on X11 from RandR, asked every time (GDK hears of monitors laid
// out while the program runs only later, and not of every kind), elsewhere from GDK.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "kit/ui/gtk_screen.h"

namespace kitui {
namespace {

GdkMonitor* FallbackMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// The desktop's work area (panels and docks left out) on the monitor's part of the screen.
RECT WorkAreaOn(GdkDisplay* display, const RECT& monitor) {
  GdkMonitor* gdkMonitor = gdk_display_get_monitor_at_point(display, monitor.left, monitor.top);
  if (!gdkMonitor) return monitor;
  GdkRectangle area;
  gdk_monitor_get_workarea(gdkMonitor, &area);
  const RECT work = IntersectRects(monitor, {area.x, area.y, area.x + area.width, area.y + area.height});
  return work.IsEmpty() ? monitor : work;
}

}  // namespace

std::vector<DesktopMonitor> GtkMonitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* fallback = FallbackMonitor(display);
  // X11 has one scale for the whole screen.
  const int scale = fallback ? std::max(gdk_monitor_get_scale_factor(fallback), 1) : 1;
  std::vector<DesktopMonitor> monitors;
  if (GDK_IS_X11_DISPLAY(display)) {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int count = 0;
    XRRMonitorInfo* found = XRRGetMonitors(x, DefaultRootWindow(x), True, &count);
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& m = found[i];
      const RECT rect{m.x / scale, m.y / scale, (m.x + m.width) / scale, (m.y + m.height) / scale};
      monitors.push_back({rect, WorkAreaOn(display, rect), scale, m.primary != 0});
    }
    if (found) XRRFreeMonitors(found);
    if (!monitors.empty()) return monitors;
  }
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle area, work;
    gdk_monitor_get_geometry(m, &area);
    gdk_monitor_get_workarea(m, &work);
    monitors.push_back({{area.x, area.y, area.x + area.width, area.y + area.height},
                        {work.x, work.y, work.x + work.width, work.y + work.height},
                        std::max(gdk_monitor_get_scale_factor(m), 1),
                        m == fallback});
  }
  return monitors;
}

MonitorInfo GtkPrimaryMonitor() {
  const std::vector<DesktopMonitor> monitors = GtkMonitors();
  if (monitors.empty()) return {{0, 0, 1920, 1080}, 1};
  const DesktopMonitor& primary = MonitorAt(monitors, std::nullopt);
  return {primary.rect, primary.scale};
}

std::optional<POINT> GtkPointerPosition() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return POINT{x, y};
}

}  // namespace kitui
