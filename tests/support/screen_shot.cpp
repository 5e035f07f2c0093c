/*
 * Runs a command-line tool that saves the screen as a PNG, loads that with cairo and answers
 * questions about its pixels. Count and Box read through At, which also does the bounds check.
 */
#include "tests/support/screen_shot.h"

#include <algorithm>

#include "tests/support/xvfb.h"

// The comma operator runs the command before the file is read, so the picture loaded is the new
// one.
ScreenShot::ScreenShot(const std::string& path, Of of)
    : m_surface((RunCommand((of == Of::kCompositor ? "grim " : "import -window root ") + path),
                 cairo_image_surface_create_from_png(path.c_str()))) {}

ScreenShot::~ScreenShot() { cairo_surface_destroy(m_surface); }

bool ScreenShot::ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }

std::uint32_t ScreenShot::At(int x, int y) const {
  // Outside the picture, or without one, the answer is 0, the same as black.
  if (!ok() || x < 0 || y < 0 || x >= cairo_image_surface_get_width(m_surface) ||
      y >= cairo_image_surface_get_height(m_surface))
    return 0;
  // Rows are stride bytes apart, pixels 4; the mask drops the top byte, which is not colour.
  return *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(m_surface) +
                                                 y * cairo_image_surface_get_stride(m_surface) + x * 4) &
         0xFFFFFF;
}

int ScreenShot::Count(const RECT& in, const std::function<bool(std::uint32_t)>& test) const {
  int n = 0;
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x) n += test(At(x, y));
  return n;
}

RECT ScreenShot::Box(const RECT& in, const std::function<bool(std::uint32_t)>& test) const {
  // Starts inside out so that the first match sets all four sides. Right and bottom are exclusive:
  // one match at (5, 7) gives 5, 7, 6, 8.
  RECT box{in.right, in.bottom, in.left, in.top};
  for (int y = in.top; y < in.bottom; ++y)
    for (int x = in.left; x < in.right; ++x)
      if (test(At(x, y))) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.IsEmpty() ? RECT{} : box;
}
