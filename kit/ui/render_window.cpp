#include "kit/ui/render_window.h"

#include "kit/ui/window.h"
#include "kit/ui/window_system.h"

namespace kitui {

void PaintWindowTree(HWND hwnd, cairo_t* cr, const RECT& rcPaint, bool withChildren) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record) return;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, record->rect.Width(), record->rect.Height());
  cairo_clip(cr);
  if (record->wnd) record->wnd->PaintWindow(cr, rcPaint);
  if (withChildren) {
    for (HWND child : ChildrenOf(hwnd)) {
      WindowRecord* c = FindRecord(child);
      if (!c || !c->visible) continue;
      cairo_save(cr);
      cairo_translate(cr, c->rect.left, c->rect.top);
      RECT paint{rcPaint.left - c->rect.left, rcPaint.top - c->rect.top, rcPaint.right - c->rect.left,
                 rcPaint.bottom - c->rect.top};
      PaintWindowTree(child, cr, paint, true);
      cairo_restore(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace kitui

cairo_surface_t* RenderWindowToSurface(HWND hwnd) {
  RECT rc;
  if (!GetClientRect(hwnd, &rc) || rc.IsEmpty()) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rc.right, rc.bottom);
  cairo_t* cr = cairo_create(surface);
  kitui::PaintWindowTree(hwnd, cr, rc, true);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

bool RenderWindowToPng(HWND hwnd, const std::string& path) {
  cairo_surface_t* surface = RenderWindowToSurface(hwnd);
  if (!surface) return false;
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
