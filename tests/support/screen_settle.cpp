/*
 * Decides whether the screen is still or has changed by comparing raw copies of the root window's
 * pixels. ScreenSettles compares each copy with the one just before it, over one connection.
 * ScreenWatch keeps the copy made at its construction, so it must be made before the input whose
 * effect is awaited. An empty copy stands for a failed look.
 */
#include "tests/support/screen_settle.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::vector<char> RootPixels(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return {};
  XImage* image =
      XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return {};
  // bytes_per_line includes any padding at the end of a row, so this takes the whole buffer.
  std::vector<char> pixels(image->data,
                           image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return pixels;
}

std::vector<char> ScreenPixels() {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  return display ? RootPixels(display.get()) : std::vector<char>{};
}

}  // namespace

bool ScreenSettles(std::chrono::milliseconds timeout) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return false;
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::vector<char> before = RootPixels(display.get());
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<char> now = RootPixels(display.get());
    // Two failed looks would compare equal too, so an empty copy does not count as settled.
    if (!now.empty() && now == before) return true;
    before = std::move(now);
  }
  return false;
}

ScreenWatch::ScreenWatch() : m_before(ScreenPixels()) {}

bool ScreenWatch::ChangesAndSettles(std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (ScreenPixels() == m_before) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // timeout bounds only the wait for a change; settling has its own default of 3 seconds.
  return ScreenSettles();
}
