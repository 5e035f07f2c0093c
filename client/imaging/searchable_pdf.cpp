/*
 * Builds a PDF in memory whose pages are pictures painted over hidden, selectable text.
 * WriteSearchablePdf opens a Cairo PDF surface that streams into the caller's string, and DrawPage
 * fills one page at a time: it loads the picture, scales picture pixels to page points, lays the
 * lines and paints the picture over them. Because of that scale, boxes and picture share pixel
 * coordinates. One failing page ends the whole document.
 */
#include "client/imaging/searchable_pdf.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

#include "kit/image/image.h"
#include "kit/win/encoding.h"

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// Sans-serif with the CJK faces behind it, so every script of the answer has glyphs to select.
constexpr char kTextFont[] = "Noto Sans CJK SC";

// Cairo delivers the document in pieces, the last of them when the surface is finished, so the
// closure's string must live until then.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The picture's pixels, with its JPEG bytes attached so the PDF embeds the file itself.
Surface LoadPicture(const std::wstring& path) {
  std::ifstream in(WideToAnsi(path), std::ios::binary);
  // Held on the heap because the surface outlives this function and needs the bytes. Until they
  // are attached below, each early return deletes them; afterwards the callback does.
  auto* bytes = new std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Image image;
  if (!image.LoadFromMemory(*bytes) || !image.IncreaseBpp24()) {
    delete bytes;
    return nullptr;
  }
  const int width = image.Width(), height = image.Height();
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    delete bytes;
    return nullptr;
  }
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    // FreeImage keeps rows bottom-up, blue, green, red.
    const BYTE* src = FreeImage_GetScanLine(image.Bitmap(), height - 1 - y);
    auto* dst = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    // IncreaseBpp24 left three bytes a pixel, hence the step of 3. Source bytes 10, 20, 30 become
    // the word 0xFF1E140A, the layout of Cairo's RGB24.
    for (int x = 0; x < width; ++x, src += 3) dst[x] = 0xFF000000u | (src[2] << 16) | (src[1] << 8) | src[0];
  }
  cairo_surface_mark_dirty(surface.get());
  cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(bytes->data()),
                              bytes->size(), [](void* owned) { delete static_cast<std::string*>(owned); }, bytes);
  return surface;
}

// The line's text stretched over its box (the box's upright bounds), in picture pixels.
void LayLine(cairo_t* cr, PangoLayout* layout, const RecognizedLine& line) {
  double left = line.box[0][0], right = left, top = line.box[0][1], bottom = top;
  for (const auto& corner : line.box) {
    left = std::min(left, corner[0]);
    right = std::max(right, corner[0]);
    top = std::min(top, corner[1]);
    bottom = std::max(bottom, corner[1]);
  }
  // A scale of zero would put the Cairo context into an error state and so fail the whole page;
  // such flat boxes are skipped instead.
  if (line.text.empty() || right - left < 1 || bottom - top < 1) return;
  pango_layout_set_text(layout, line.text.c_str(), static_cast<int>(line.text.size()));
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  if (logical.width <= 0 || logical.height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, left, top);
  // A layout of 200 by 40 in a box of 400 by 60 is stretched by 2 and 1.5, whatever the font size
  // was.
  cairo_scale(cr, (right - left) / logical.width, (bottom - top) / logical.height);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

bool DrawPage(cairo_t* cr, const SearchablePage& page) {
  Surface picture = LoadPicture(page.picture);
  if (!picture) return false;
  const int width = cairo_image_surface_get_width(picture.get());
  const int height = cairo_image_surface_get_height(picture.get());
  cairo_save(cr);
  // With a picture 3000 pixels wide on a page of 720 points, one pixel becomes 0.24 points.
  cairo_scale(cr, page.size.width / width, page.size.height / height);
  // The text goes under the picture: hidden by it, yet found and selected by viewers.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(kTextFont);
  pango_font_description_set_absolute_size(font, 32 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  for (const RecognizedLine& line : page.lines) LayLine(cr, layout, line);
  g_object_unref(layout);
  cairo_set_source_surface(cr, picture.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WriteSearchablePdf(const std::vector<SearchablePage>& pages, std::string& pdf) {
  if (pages.empty()) return false;
  pdf.clear();
  Surface surface(cairo_pdf_surface_create_for_stream(&AppendBytes, &pdf, pages.front().size.width,
                                                      pages.front().size.height));
  cairo_t* cr = cairo_create(surface.get());
  bool drawn = true;
  for (const SearchablePage& page : pages) {
    // Cairo takes a page size only before anything is drawn on that page, so this precedes
    // DrawPage.
    cairo_pdf_surface_set_size(surface.get(), page.size.width, page.size.height);
    drawn = DrawPage(cr, page);
    if (!drawn) break;
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the file into pdf, so the status is read only afterwards. When
  // the result is false, pdf may hold a partial file.
  cairo_surface_finish(surface.get());
  return drawn && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}
