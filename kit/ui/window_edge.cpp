/*
 * Works out and draws the edge of a top-level window with cairo. ShadowMargins gives the room a
 * shadow needs, PaintShadow fills it with stacked translucent layers, and PaintEdgeBorder draws a
 * thin line instead.
 */
#include "kit/ui/window_edge.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/render.h"

namespace kitui {
namespace {

void SetColour(cairo_t* cr, DWORD color, double alpha) {
  // The top byte of the colour is ignored; opacity comes from alpha alone.
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        alpha);
}

}  // namespace

RECT ShadowMargins(const WindowShadow& shadow) {
  if (!shadow.show || shadow.size <= 0) return {};
  // The offset moves room from one side to the other: size 10 with offset x 3 gives 7 left and 13
  // right.
  return {std::max(shadow.size - shadow.offset.x, 0), std::max(shadow.size - shadow.offset.y, 0),
          std::max(shadow.size + shadow.offset.x, 0), std::max(shadow.size + shadow.offset.y, 0)};
}

void PaintShadow(cairo_t* cr, const WindowShadow& shadow, const RECT& client, SIZE roundCorner) {
  if (!shadow.show || shadow.size <= 0 || shadow.darkness <= 0) return;
  // Layers grow outwards and overlap, so the opacity adds up to `darkness` next to the window
  // and fades to nothing `size` pixels out.
  const double darkness = std::clamp(shadow.darkness, 0, 255) / 255.0;
  // Stacking n layers of opacity a gives 1 - (1 - a)^n, solved here for a: darkness 0.5 over 2
  // layers needs about 0.29 each.
  const double layer = 1.0 - std::pow(1.0 - darkness, 1.0 / shadow.size);
  cairo_save(cr);
  SetColour(cr, shadow.color, layer);
  for (int i = shadow.size; i >= 1; --i) {
    const RECT rc{client.left + shadow.offset.x - i, client.top + shadow.offset.y - i,
                  client.right + shadow.offset.x + i, client.bottom + shadow.offset.y + i};
    CRenderEngine::RoundRectPath(cr, rc, roundCorner.cx + 2 * i, roundCorner.cy + 2 * i);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void PaintEdgeBorder(cairo_t* cr, const WindowShadow& shadow, const RECT& client, SIZE roundCorner) {
  if (!shadow.show || client.IsEmpty()) return;
  cairo_save(cr);
  // At least 1, so the border is still drawn when darkness is 0.
  SetColour(cr, shadow.color, std::max(std::clamp(shadow.darkness, 0, 255), 1) / 255.0);
  cairo_set_line_width(cr, 1);
  // Half a pixel puts the line on pixel centres, so it covers whole pixels instead of blurring
  // over two.
  cairo_translate(cr, 0.5, 0.5);
  CRenderEngine::RoundRectPath(cr, {client.left, client.top, client.right - 1, client.bottom - 1}, roundCorner.cx,
                               roundCorner.cy);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace kitui
