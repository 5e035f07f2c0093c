/*
 * Paints a window, its children and, if asked, its owned popups into an image surface or a PNG
 * file. PaintWindowTree draws one window and recurses into its children; PaintPopups does the same
 * along ownership, placing popups by their screen positions. Both move the Cairo origin for each
 * window, so every window paints in its own coordinates. Render creates the surface, and WritePng
 * consumes it.
 */
#include "kit/ui/render_window.h"

#include "kit/ui/backend.h"
#include "kit/ui/window.h"
#include "kit/ui/window_edge.h"
#include "kit/ui/window_system.h"

namespace kitui {
namespace {

// Draws hwnd's shown owned windows (and theirs) with their edges; `origin` is the screen point
// at cr's (0, 0).
void PaintPopups(HWND hwnd, cairo_t* cr, POINT origin) {
  const bool composited = GetBackend().Composited();
  for (HWND popup : OwnedBy(hwnd)) {
    WindowRecord* record = FindRecord(popup);
    // Skipping a hidden or minimised popup also skips the windows it owns.
    if (!record || !IsWindowVisible(popup) || IsIconic(popup)) continue;
    RECT screen;
    GetWindowRect(popup, &screen);
    const RECT client{0, 0, screen.Width(), screen.Height()};
    cairo_save(cr);
    // With the origin at screen x 100, a popup at 300 is drawn at 200.
    cairo_translate(cr, screen.left - origin.x, screen.top - origin.y);
    // The shadow has to lie beneath the window and so comes first; the border drawn without
    // compositing lies over its edge and so comes last.
    if (composited) PaintShadow(cr, record->shadow, client, record->roundCorner);
    PaintWindowTree(popup, cr, client, true);
    if (!composited) PaintEdgeBorder(cr, record->shadow, client, record->roundCorner);
    cairo_restore(cr);
    // Recursion follows the restore, because owned windows are placed from the same screen origin
    // and not from this popup. They are painted after it and so lie on top.
    PaintPopups(popup, cr, origin);
  }
}

// The caller owns the returned surface. It is null when the client area cannot be had or is empty.
cairo_surface_t* Render(HWND hwnd, bool withPopups) {
  RECT rc;
  if (!GetClientRect(hwnd, &rc) || rc.IsEmpty()) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rc.right, rc.bottom);
  cairo_t* cr = cairo_create(surface);
  PaintWindowTree(hwnd, cr, rc, true);
  if (withPopups) {
    POINT origin;
    ClientToScreen(hwnd, &origin);
    PaintPopups(hwnd, cr, origin);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

// Takes over the surface and destroys it whether or not the write succeeds; null, as Render may
// return, counts as failure.
bool WritePng(cairo_surface_t* surface, const std::string& path) {
  if (!surface) return false;
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

// Expects cr's origin at the window's top left and rcPaint in that window's coordinates. The clip
// also binds the children, since nested Cairo clips intersect. The window paints first, so its
// children cover it.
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
      // The paint area is shifted into the child's coordinates: a left of 0 becomes -50 for a
      // child at x 50.
      RECT paint{rcPaint.left - c->rect.left, rcPaint.top - c->rect.top, rcPaint.right - c->rect.left,
                 rcPaint.bottom - c->rect.top};
      PaintWindowTree(child, cr, paint, true);
      cairo_restore(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace kitui

cairo_surface_t* RenderWindowToSurface(HWND hwnd) { return kitui::Render(hwnd, false); }

bool RenderWindowToPng(HWND hwnd, const std::string& path) {
  return kitui::WritePng(RenderWindowToSurface(hwnd), path);
}

cairo_surface_t* RenderWindowWithPopupsToSurface(HWND hwnd) { return kitui::Render(hwnd, true); }

bool RenderWindowWithPopupsToPng(HWND hwnd, const std::string& path) {
  return kitui::WritePng(RenderWindowWithPopupsToSurface(hwnd), path);
}
