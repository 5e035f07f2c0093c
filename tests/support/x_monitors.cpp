/*
 * Defines RandR monitors on the default X display from a list of rectangles and deletes them by
 * name on destruction. Without a display both constructor and destructor do nothing, which ok()
 * reports.
 */
#include "tests/support/x_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

XMonitors::XMonitors(const std::vector<Monitor>& monitors) : m_display(XOpenDisplay(nullptr)) {
  auto* display = static_cast<Display*>(m_display);
  if (!display) return;
  // Programs see a monitor only with an output behind it: the primary one takes the screen's
  // first output, the others are drawn without one.
  XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  const RROutput output = resources && resources->noutput > 0 ? resources->outputs[0] : None;
  if (resources) XRRFreeScreenResources(resources);
  for (const Monitor& m : monitors) {
    // Asks for room for one output or none; outputs[0] exists only in the first case.
    XRRMonitorInfo* info = XRRAllocateMonitor(display, m.primary && output != None ? 1 : 0);
    if (info->noutput == 1) info->outputs[0] = output;
    info->name = XInternAtom(display, m.name.c_str(), False);
    info->primary = m.primary;
    info->x = m.rect.left;
    info->y = m.rect.top;
    info->width = m.rect.Width();
    info->height = m.rect.Height();
    // Sizes in millimetres at a quarter millimetre per pixel: 1920 pixels become 480 mm, about 100
    // dpi.
    info->mwidth = m.rect.Width() / 4;
    info->mheight = m.rect.Height() / 4;
    XRRSetMonitor(display, DefaultRootWindow(display), info);
    XRRFreeMonitors(info);
    m_names.push_back(m.name);
  }
  // Waits until the server has handled the requests, so programs started next see the new layout.
  XSync(display, False);
}

XMonitors::~XMonitors() {
  auto* display = static_cast<Display*>(m_display);
  if (!display) return;
  for (const std::string& name : m_names)
    XRRDeleteMonitor(display, DefaultRootWindow(display), XInternAtom(display, name.c_str(), False));
  XCloseDisplay(display);
}
