#pragma once
// A screenshot of the whole screen, kept as a PNG and read back: of the X display (ImageMagick's
// import), or of a Wayland compositor's outputs (grim), where the X root of XWayland is black
// outside its X clients.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kit/ui/types.h"

class ScreenShot {
 public:
  enum class Of { kXDisplay, kCompositor };
  // Takes the screenshot into path and reads it.
  explicit ScreenShot(const std::string& path, Of of = Of::kXDisplay);
  ~ScreenShot();
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;

  bool ok() const;
  // 0xRRGGBB of a screen pixel.
  std::uint32_t At(int x, int y) const;
  // The pixels of a screen rectangle that pass the test, and the box around them (empty: none).
  int Count(const RECT& in, const std::function<bool(std::uint32_t)>& test) const;
  RECT Box(const RECT& in, const std::function<bool(std::uint32_t)>& test) const;

 private:
  cairo_surface_t* m_surface;
};
