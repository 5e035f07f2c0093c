/*
 * Draws pages of text into an image in memory and returns them as PNG bytes. RenderPage paints the
 * paper, then each text block in turn: its plate if it has one, then its lines from top to bottom.
 * SizeOn measures with the same LineLayout that draws, so plates and the sizes TextSize reports
 * fit the drawn text.
 */
#include "tests/services/page_picture.h"

#include <algorithm>
#include <cmath>

#include "tests/support/cairo_ptr.h"

namespace {

LayoutPtr LineLayout(cairo_t* cr, const PageText& text, const std::string& line) {
  FontPtr font(pango_font_description_new());
  pango_font_description_set_family(font.get(), text.fontFamily.c_str());
  // An absolute size is in device units, so fontPixels means pixels whatever the screen resolution
  // is set to.
  pango_font_description_set_absolute_size(font.get(), text.fontPixels * PANGO_SCALE);
  LayoutPtr layout(pango_cairo_create_layout(cr));
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_text(layout.get(), line.c_str(), -1);
  return layout;
}

std::array<int, 2> SizeOn(cairo_t* cr, const PageText& text) {
  int width = 0, height = 0;
  for (const std::string& line : text.lines) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(LineLayout(cr, text, line).get(), &w, &h);
    width = std::max(width, w);
    height += h + text.lineGap;
  }
  // The loop adds a gap after every line, so the last is taken off: two lines of 30 with a gap of
  // 12 give 84 - 12 = 72. Without lines the result would be negative, hence the 0.
  return {width, std::max(0, height - text.lineGap)};
}

void Plate(cairo_t* cr, const PageText& text, std::array<int, 2> size) {
  const double x = text.x - text.padding, y = text.y - text.padding;
  const double w = size[0] + 2 * text.padding, h = size[1] + 2 * text.padding;
  // The radius is at most half the height, or the corner arcs of a low plate would overlap.
  const double r = std::min(6.0, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, (*text.plate)[0], (*text.plate)[1], (*text.plate)[2]);
  cairo_fill(cr);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::array<int, 2> TextSize(const PageText& text) {
  // Measuring needs a Cairo context but no room to draw, so one pixel is enough.
  SurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  CairoPtr cr(cairo_create(scratch.get()));
  return SizeOn(cr.get(), text);
}

std::string RenderPage(const Page& page) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height));
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), page.paper[0], page.paper[1], page.paper[2]);
  cairo_paint(cr.get());
  for (const PageText& text : page.texts) {
    if (text.plate) Plate(cr.get(), text, SizeOn(cr.get(), text));
    cairo_set_source_rgb(cr.get(), text.ink[0], text.ink[1], text.ink[2]);
    int y = text.y;
    for (const std::string& line : text.lines) {
      LayoutPtr layout = LineLayout(cr.get(), text, line);
      cairo_move_to(cr.get(), text.x, y);
      pango_cairo_show_layout(cr.get(), layout.get());
      int h = 0;
      pango_layout_get_pixel_size(layout.get(), nullptr, &h);
      y += h + text.lineGap;
    }
  }
  cairo_surface_flush(surface.get());
  std::string png;
  // A Cairo context keeps its first error, so one check here covers all the drawing above.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &png) != CAIRO_STATUS_SUCCESS) {
    return {};
  }
  return png;
}
