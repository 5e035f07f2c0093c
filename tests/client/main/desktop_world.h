#pragma once
// The world of the desktop tests of the real PelornOCR program: Xvfb with a window manager, a
// private home, a real pelornocr-server, the program copied into a folder of its own and a saved
// sign-in of the server's demo account; screenshots kept in the build folder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/eventually.h"
#include "tests/support/screen_shot.h"
#include "tests/support/desktop_home.h"

extern std::unique_ptr<DesktopHome> g_home;
extern std::filesystem::path g_program;

// A screenshot kept in the build folder under name.
struct Shot : ScreenShot {
  explicit Shot(const std::string& name) : ScreenShot(PELORN_SCREENSHOT_DIR "/" + name) {}
  // The box of the dark pixels in a rectangle (empty when there are none).
  RECT Ink(const RECT& in) const {
    return Box(in, [](std::uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; });
  }
};
