#pragma once
// The GTK backend's input and drawing: GTK's signals turned into the window messages of the
// window each widget was made for. Internal to kit/ui; interface thread only.
#include <gtk/gtk.h>

namespace kitui {

// A window's drawing area: painting, the pointer and the wheel.
void ConnectAreaEvents(GtkWidget* area);
// A top-level GtkWindow: keys, focus, closing, moves, minimising and dropped files.
void ConnectToplevelEvents(GtkWidget* toplevel);
// A translucent top-level window: its shadow is drawn around the client area, and only the
// client area takes the pointer.
void ConnectTranslucentFrame(GtkWidget* toplevel);
// Gives the pointer to the client area alone, after the window's size or shadow changed.
void ShapeInput(GtkWidget* toplevel);

}  // namespace kitui
