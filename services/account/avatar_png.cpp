/*
 * Draws the avatar with cairo in memory and returns it as PNG bytes. The seed's digest picks the
 * disc's colour and nothing else, so different accounts can share a picture. All positions are
 * fractions of kAvatarSize.
 */
#include "services/account/avatar_png.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "services/identity/secrets.h"

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Blues and greens of the product's palette, and a few warm tones for variety.
constexpr double kColours[][3] = {{0.16, 0.50, 0.93}, {0.10, 0.64, 0.80}, {0.18, 0.62, 0.46},
                                  {0.46, 0.38, 0.85}, {0.93, 0.55, 0.20}, {0.84, 0.33, 0.42}};

// Cairo may deliver the PNG in several pieces; closure is the string that collects them.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string AvatarPng(const std::string& seed) {
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kAvatarSize, kAvatarSize));
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  const double size = kAvatarSize;
  // Byte 200 gives 200 % 6 = 2, the third colour. The cast keeps bytes above 127 from becoming a
  // negative index.
  const auto& colour = kColours[static_cast<unsigned char>(Sha256(seed)[0]) %
                                (sizeof kColours / sizeof kColours[0])];

  cairo_arc(cr.get(), size / 2, size / 2, size / 2, 0, 2 * M_PI);
  cairo_set_source_rgb(cr.get(), colour[0], colour[1], colour[2]);
  // Keeps the circle as the path, so that cairo_clip can confine the figure to the disc.
  cairo_fill_preserve(cr.get());
  cairo_clip(cr.get());

  cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.92);
  cairo_arc(cr.get(), size / 2, size * 0.40, size * 0.17, 0, 2 * M_PI);
  cairo_fill(cr.get());
  cairo_save(cr.get());
  cairo_translate(cr.get(), size / 2, size * 0.98);
  cairo_scale(cr.get(), size * 0.32, size * 0.30);
  // Half a unit circle, stretched to shoulders 46 pixels wide whose top is at 70.56 - 21.6 =
  // 48.96.
  cairo_arc(cr.get(), 0, 0, 1, M_PI, 2 * M_PI);
  // The path survives the restore; only the scaling ends.
  cairo_restore(cr.get());
  cairo_fill(cr.get());

  std::string png;
  // Cairo keeps its first error, so one check covers all the calls above.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png_stream(surface.get(), AppendPng, &png) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot draw the avatar");
  }
  return png;
}
