/*
 * Draws lines of text black on white and saves them as a PNG in two passes. The first lays out
 * each line on a 1 x 1 scratch surface to learn its pixel size and adds up the picture's size. The
 * second draws the same layouts on a surface of that size.
 */
#include "tests/support/text_picture.h"

#include <algorithm>

#include "tests/support/cairo_ptr.h"

bool RenderTextPicture(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       const TextPictureOptions& options) {
  // Measure on a scratch surface, then draw on one of the right size.
  SurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  CairoPtr measure(cairo_create(scratch.get()));
  FontPtr font(pango_font_description_new());
  pango_font_description_set_family(font.get(), options.fontFamily.c_str());
  pango_font_description_set_absolute_size(font.get(), options.fontPixels * PANGO_SCALE);

  std::vector<LayoutPtr> layouts;
  int width = options.minWidth;
  int height = options.margin;
  for (const std::string& line : lines) {
    LayoutPtr layout(pango_cairo_create_layout(measure.get()));
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), line.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    width = std::max(width, w + 2 * options.margin);
    height += h + options.lineGap;
    layouts.push_back(std::move(layout));
  }
  height = std::max({height + options.margin - (lines.empty() ? 0 : options.lineGap),
                     options.minHeight, 2 * options.margin});
  width = std::max(width, 2 * options.margin);

  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  int y = options.margin;
  for (const LayoutPtr& layout : layouts) {
    // The layouts were made for the scratch context and must be matched to this one before they
    // are shown.
    pango_cairo_update_layout(cr.get(), layout.get());
    cairo_move_to(cr.get(), options.margin, y);
    pango_cairo_show_layout(cr.get(), layout.get());
    int h = 0;
    pango_layout_get_pixel_size(layout.get(), nullptr, &h);
    y += h + options.lineGap;
  }
  cairo_surface_flush(surface.get());
  // A cairo context keeps its first error, so one check covers all the drawing above.
  return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}
