#pragma once
// Owning pointers for the Cairo and Pango objects the test pictures are drawn with.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

struct CairoFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoFree>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using FontPtr = std::unique_ptr<PangoFontDescription, CairoFree>;
using LayoutPtr = std::unique_ptr<PangoLayout, CairoFree>;
