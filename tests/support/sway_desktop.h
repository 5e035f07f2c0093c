#pragma once
// A real Wayland desktop for the test program: sway on a headless output with XWayland, run as
// an unprivileged user when the test runs as root; the real desktop portal (xdg-desktop-portal
// with its wlr and gtk backends) activated on a private session bus that offers the portal's
// services alone; PipeWire, which the wlr backend needs. Points DISPLAY (XWayland),
// WAYLAND_DISPLAY, XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP, SWAYSOCK and DBUS_SESSION_BUS_ADDRESS
// at them. Everything stops in reverse order at the end.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

class SwayDesktop {
 public:
  // What this machine lacks to run it (a program or a portal's service); empty when nothing.
  static std::string Missing();

  // The output is width × height at scale 1, at the layout's origin; `windowRules` are lines of
  // sway's configuration added to it (e.g. for_window rules).
  SwayDesktop(int width, int height, const std::string& windowRules);
  ~SwayDesktop();
  SwayDesktop(const SwayDesktop&) = delete;
  SwayDesktop& operator=(const SwayDesktop&) = delete;

  // Why the desktop did not start; empty once it runs.
  const std::string& error() const { return m_error; }

 private:
  void Start(int width, int height, const std::string& windowRules);

  TempFolder m_compositorFolder{"pelorn-sway"};  // the compositor user's home and runtime folder
  TempFolder m_sessionFolder{"pelorn-wayland-session"};
  pid_t m_sway = -1, m_bus = -1, m_pipeWire = -1;
  std::string m_error;
};
