#pragma once
// A user's desktop for the real programs under Xvfb (or XWayland): a private home with the
// folders asked for, GSettings and accessibility kept off the machine's, a window manager, a
// pelornocr-server whose settings the programs read, and the programs copied into home/programs
// (a folder of their own, so no companion program starts). Removed in reverse order at the end.
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <memory>

#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"

// Whether the home starts a window manager on the X display, or the desktop has one already (a
// Wayland compositor manages XWayland's windows).
enum class WindowManager { kOpenbox, kTheDesktops };

class DesktopHome {
 public:
  // Adds a test failure when the window manager does not start. port: how the server's port is
  // chosen (local_server.h).
  DesktopHome(const std::string& name, std::initializer_list<const char*> folders,
              std::initializer_list<const char*> programs, ServerPort port = ServerPort::kAnyFree,
              WindowManager windowManager = WindowManager::kOpenbox);
  ~DesktopHome();
  DesktopHome(const DesktopHome&) = delete;
  DesktopHome& operator=(const DesktopHome&) = delete;

  const std::filesystem::path& path() const { return m_home.path(); }
  std::filesystem::path programs() const { return m_home / "programs"; }
  LocalServer& server() { return *m_server; }

 private:
  TempFolder m_home;
  pid_t m_windowManager = -1;
  std::unique_ptr<LocalServer> m_server;
};
