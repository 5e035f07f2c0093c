#pragma once
// A container that asks its window for exactly its size request, whatever its child would like:
// a WebKitWebView asks for its whole page as natural size, which would stretch a window that
// sizes itself to its contents.
#include <gtk/gtk.h>

GtkWidget* NewSizedFrame(GtkWidget* child);
