#pragma once
// Off-screen rendering of a window and its visible child windows (tests, skinview).
#include <cairo.h>

#include <string>

#include "kit/ui/types.h"

// Draws the window's client area with its visible child windows; the caller owns the surface.
cairo_surface_t* RenderWindowToSurface(HWND hwnd);
// Writes that drawing as a PNG of the window's client size; false on any failure.
bool RenderWindowToPng(HWND hwnd, const std::string& path);
// The same with the window's shown pop-ups and dialogs (owned top-level windows, theirs in
// turn, older ones first) drawn over it at their places with their edges, as on the screen.
cairo_surface_t* RenderWindowWithPopupsToSurface(HWND hwnd);
bool RenderWindowWithPopupsToPng(HWND hwnd, const std::string& path);

namespace kitui {
// Paints hwnd's client area and its visible children into cr at the current origin.
void PaintWindowTree(HWND hwnd, cairo_t* cr, const RECT& rcPaint, bool withChildren);
}
