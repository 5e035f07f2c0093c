#pragma once
// What the GTK backend keeps per window, and the look-ups every piece of it shares. Internal to
// kit/ui; interface thread only.
#include <gtk/gtk.h>

#include <cmath>

#include "kit/ui/types.h"

namespace kitui {

// Each top-level window is an undecorated GtkWindow holding a GtkFixed; the fixed holds the
// window's drawing area, its child windows (nested fixeds) and the real widgets standing in for
// edit controls.
struct Native {
  GtkWidget* toplevel = nullptr;  // top-level windows only
  GtkWidget* fixed = nullptr;
  GtkWidget* area = nullptr;
  bool dropTarget = false;
  bool translucent = false;  // an RGBA visual: round corners can be see-through
  bool overlay = false;      // WS_EX_SCREENOVERLAY: override-redirect, grabs the input while shown
  RECT margins;              // room for the shadow around the client area (translucent only)
  double appliedScale = 1.0; // top-level: the scale its children and edits were last placed at
};

Native* NativeOf(HWND hwnd);
// The window a widget was made for.
HWND HwndOf(GtkWidget* widget);
void Tag(GtkWidget* widget, HWND hwnd);
// The GtkWindow holding the window (its own, or its top-level parent's); null when none.
GtkWidget* Toplevel(HWND hwnd);
bool TakesInput(HWND hwnd);
// The factor the window's top-level window is drawn at: layout units times this are pixels.
double ScaleOf(HWND hwnd);
inline int Px(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }

}  // namespace kitui
