/*
 * Fills four bands that never overlap: above and below the selection over the full width, left and
 * right of it only between its top and bottom.
 */
#include "client/imaging/dim_outside.h"

void DimOutside(cairo_t* cr, const RECT& selection, int width, int height, double alpha) {
  const RECT& sel = selection;
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  if (sel.IsEmpty()) {
    cairo_rectangle(cr, 0, 0, width, height);
  } else {
    cairo_rectangle(cr, 0, 0, width, sel.top);
    cairo_rectangle(cr, 0, sel.bottom, width, height - sel.bottom);
    cairo_rectangle(cr, 0, sel.top, sel.left, sel.Height());
    cairo_rectangle(cr, sel.right, sel.top, width - sel.right, sel.Height());
  }
  cairo_fill(cr);
  cairo_restore(cr);
}
