#pragma once
// The edge of a top-level window, so a white pop-up never melts into a white window under it:
// the layout's shadow where a compositor shows see-through pixels, else a one-pixel border in
// the shadow's colour.
#include <cairo.h>

#include "kit/ui/types.h"

struct WindowShadow {
  bool show = false;
  int size = 0;
  int darkness = 0;  // the shadow's opacity next to the window, 0 to 255
  POINT offset;      // where the shadow is shifted to
  DWORD color = 0xFF000000;
};

namespace kitui {

// The room the shadow takes beyond each side of the client area.
RECT ShadowMargins(const WindowShadow& shadow);
// The shadow of a client rectangle (cr's coordinates) with these round corners, fading out.
void PaintShadow(cairo_t* cr, const WindowShadow& shadow, const RECT& client, SIZE roundCorner);
// The one-pixel border on the client rectangle's outermost pixels.
void PaintEdgeBorder(cairo_t* cr, const WindowShadow& shadow, const RECT& client, SIZE roundCorner);

}  // namespace kitui
