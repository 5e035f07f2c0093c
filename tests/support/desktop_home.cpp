/*
 * Builds the desktop in an order set by inheritance: the home and the environment variables come
 * first, because the window manager and the server get their environment when they are spawned.
 * PELORN_SETTINGS has to wait for the server, whose data folder decides its value.
 */
#include "tests/support/desktop_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/private_home.h"

namespace fs = std::filesystem;

DesktopHome::DesktopHome(const std::string& name, std::initializer_list<const char*> folders,
                         std::initializer_list<const char*> programs, ServerPort port,
                         WindowManager windowManager)
    : m_home(name) {
  UsePrivateHome(m_home.path());
  fs::create_directories(this->programs());
  for (const char* folder : folders) fs::create_directories(m_home / folder);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (windowManager == WindowManager::kOpenbox) {
    m_windowManager = SpawnProgram({"/usr/bin/openbox"});
    EXPECT_GT(m_windowManager, 0) << "no window manager";
  }
  m_server = std::make_unique<LocalServer>(std::filesystem::path(), std::vector<std::string>(),
                                           std::filesystem::path(), port);
  setenv("PELORN_SETTINGS", m_server->settingsFile().c_str(), 1);
  for (const char* program : programs) fs::copy_file(fs::path(PELORN_BIN_DIR) / program, this->programs() / program);
}

DesktopHome::~DesktopHome() {
  // The server goes before the window manager; m_home, declared first, is destroyed last, after
  // both have ended.
  m_server.reset();
  if (m_windowManager > 0) StopProgram(m_windowManager);
}
