/*
 * Links window handles and GTK widgets: a handle leads through its window record to the Native
 * kept there, and a widget leads back through the data that Tag puts on it.
 */
#include "kit/ui/gtk_native.h"

#include "kit/ui/window.h"
#include "kit/ui/window_system.h"

namespace kitui {

Native* NativeOf(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  return record ? static_cast<Native*>(record->native) : nullptr;
}

HWND HwndOf(GtkWidget* widget) {
  return static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "kit-ui-hwnd"));
}

void Tag(GtkWidget* widget, HWND hwnd) { g_object_set_data(G_OBJECT(widget), "kit-ui-hwnd", hwnd); }

GtkWidget* Toplevel(HWND hwnd) {
  // Climbs from parent to parent until a window that is no child; a missing record on the way
  // gives null.
  for (HWND h = hwnd; h;) {
    WindowRecord* record = FindRecord(h);
    if (!record) return nullptr;
    if (!record->IsChild()) return record->native ? static_cast<Native*>(record->native)->toplevel : nullptr;
    h = record->parent;
  }
  return nullptr;
}

bool TakesInput(HWND hwnd) { return IsWindow(hwnd) && IsWindowEnabled(hwnd); }

double ScaleOf(HWND hwnd) {
  for (WindowRecord* r = FindRecord(hwnd); r; r = FindRecord(r->parent))
    if (!r->IsChild()) return r->scale;
  return 1.0;
}

}  // namespace kitui
