/*
 * Finds the monitor for a point or a rectangle in a list that DesktopMonitors reads from the
 * backend. MonitorAt and MonitorOf return references into the caller's vector, which must outlive
 * them and must not be empty, since the last resort is its first element.
 */
#include "kit/ui/monitors.h"

#include <algorithm>

#include "kit/ui/backend.h"

std::vector<DesktopMonitor> DesktopMonitors() {
  std::vector<DesktopMonitor> monitors = kitui::GetBackend().Monitors();
  if (monitors.empty()) {
    const MonitorInfo primary = kitui::GetBackend().PrimaryMonitor();
    // With no list from the backend, the primary monitor stands alone and its whole area serves as
    // work area.
    monitors.push_back({primary.rect, primary.rect, primary.scale, true});
  }
  return monitors;
}

RECT VirtualScreen(const std::vector<DesktopMonitor>& monitors) {
  RECT all = monitors.empty() ? RECT{} : monitors.front().rect;
  for (const DesktopMonitor& m : monitors)
    all = {std::min(all.left, m.rect.left), std::min(all.top, m.rect.top), std::max(all.right, m.rect.right),
           std::max(all.bottom, m.rect.bottom)};
  return all;
}

const DesktopMonitor& MonitorAt(const std::vector<DesktopMonitor>& monitors, std::optional<POINT> point) {
  // Right and bottom edges are excluded: with monitors from 0 to 1920 and 1920 to 3840, x = 1920
  // belongs to the second.
  if (point)
    for (const DesktopMonitor& m : monitors)
      if (point->x >= m.rect.left && point->x < m.rect.right && point->y >= m.rect.top && point->y < m.rect.bottom)
        return m;
  const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const DesktopMonitor& m) { return m.primary; });
  return primary != monitors.end() ? *primary : monitors.front();
}

const DesktopMonitor& MonitorOf(const std::vector<DesktopMonitor>& monitors, const RECT& rect,
                                std::optional<POINT> point) {
  const DesktopMonitor* best = nullptr;
  long bestArea = 0;
  for (const DesktopMonitor& m : monitors) {
    const RECT common = IntersectRects(m.rect, rect);
    const long area = common.IsEmpty() ? 0 : static_cast<long>(common.Width()) * common.Height();
    // On equal areas the earlier monitor stays.
    if (area > bestArea) best = &m, bestArea = area;
  }
  return best ? *best : MonitorAt(monitors, point);
}

std::optional<POINT> PointerPosition() { return kitui::GetBackend().PointerPosition(); }
