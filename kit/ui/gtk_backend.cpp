#include <fnmatch.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "kit/ui/backend.h"
#include "kit/ui/edit.h"
#include "kit/ui/gtk_screen.h"
#include "kit/ui/portal_screenshot.h"
#include "kit/ui/portal_shortcuts.h"
#include "kit/ui/paint_manager.h"
#include "kit/ui/render.h"
#include "kit/ui/window_edge.h"
#include "kit/ui/window.h"
#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"

// The desktop backend: each top-level window is an undecorated GtkWindow holding a GtkFixed;
// the fixed holds the window's drawing area, its child windows (nested fixeds) and the real
// widgets standing in for edit controls. Only the interface thread calls into GTK.
namespace kitui {
namespace {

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

struct EditWidget {
  HWND hwnd;
  GtkWidget* outer;  // what sits in the fixed (the entry, or the scrolled window)
  GtkWidget* inner;  // GtkEntry or GtkTextView
  GtkCssProvider* css;
  bool updating = false;
};

Native* NativeOf(HWND hwnd) {
  WindowRecord* record = FindRecord(hwnd);
  return record ? static_cast<Native*>(record->native) : nullptr;
}

HWND HwndOf(GtkWidget* widget) {
  return static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "kit-ui-hwnd"));
}

bool TakesInput(HWND hwnd) { return IsWindow(hwnd) && IsWindowEnabled(hwnd); }

// The factor the window's top-level window is drawn at: layout units times this are pixels.
double ScaleOf(HWND hwnd) {
  for (WindowRecord* r = FindRecord(hwnd); r; r = FindRecord(r->parent))
    if (!r->IsChild()) return r->scale;
  return 1.0;
}

int Px(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }

// Pixels of the window's drawing area back to layout units.
LPARAM PointerAt(HWND hwnd, double x, double y) {
  const double s = ScaleOf(hwnd);
  return MAKELPARAM(static_cast<int>(std::floor(x / s)), static_cast<int>(std::floor(y / s)));
}

WPARAM KeyState(guint state) {
  WPARAM w = 0;
  if (state & GDK_BUTTON1_MASK) w |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) w |= MK_RBUTTON;
  if (state & GDK_SHIFT_MASK) w |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) w |= MK_CONTROL;
  return w;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  HWND hwnd = HwndOf(widget);
  WindowRecord* record = FindRecord(hwnd);
  if (!record || !record->wnd) return FALSE;
  if (static_cast<Native*>(record->native)->translucent) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  // One transform draws a window that does not fit the work area smaller, all of it.
  const double scale = ScaleOf(hwnd);
  cairo_scale(cr, scale, scale);
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  record->wnd->PaintWindow(cr, {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999),
                                static_cast<int>(y2 + 0.999)});
  if (!static_cast<Native*>(record->native)->translucent && !record->IsChild())
    PaintEdgeBorder(cr, record->shadow, {0, 0, record->rect.Width(), record->rect.Height()}, record->roundCorner);
  return TRUE;
}

// The shadow around a translucent top-level window, under its client area.
gboolean OnFrameDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  WindowRecord* record = FindRecord(HwndOf(widget));
  if (!record || !record->native) return FALSE;
  const RECT& m = static_cast<Native*>(record->native)->margins;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  PaintShadow(cr, record->shadow,
              {m.left, m.top, m.left + Px(record->rect.Width(), record->scale), m.top + Px(record->rect.Height(), record->scale)},
              record->roundCorner);
  return FALSE;
}

// Only the client area takes the pointer; presses on the shadow reach what lies under it.
void ShapeInput(GtkWidget* toplevel, gpointer = nullptr) {
  WindowRecord* record = FindRecord(HwndOf(toplevel));
  GdkWindow* window = gtk_widget_get_window(toplevel);
  if (!record || !record->native || !window) return;
  const RECT& m = static_cast<Native*>(record->native)->margins;
  const cairo_rectangle_int_t client{m.left, m.top, Px(record->rect.Width(), record->scale),
                                     Px(record->rect.Height(), record->scale)};
  cairo_region_t* region = cairo_region_create_rectangle(&client);
  gdk_window_input_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

// Win32 decides at the second press that it is a double click, so a window sees down, up,
// double-click, up. GTK reports that press as a plain press and adds a 2BUTTON_PRESS after it;
// the presses are counted here instead and GTK's own double and triple presses are dropped.
struct LastPress {
  HWND hwnd = nullptr;
  guint32 time = 0;
  double x = 0, y = 0;
  bool wasDouble = false;
};
LastPress g_lastPress;

bool IsDoubleClick(GtkWidget* widget, HWND hwnd, const GdkEventButton* event) {
  gint time = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  const bool isDouble = !g_lastPress.wasDouble && g_lastPress.hwnd == hwnd &&
                        event->time - g_lastPress.time <= static_cast<guint32>(time) &&
                        std::abs(event->x_root - g_lastPress.x) <= distance &&
                        std::abs(event->y_root - g_lastPress.y) <= distance;
  g_lastPress = {hwnd, event->time, event->x_root, event->y_root, isDouble};
  return isDouble;
}

gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (!TakesInput(hwnd)) return TRUE;
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const bool press = event->type == GDK_BUTTON_PRESS;
  const LPARAM at = PointerAt(hwnd, event->x, event->y);
  HWND top = hwnd;
  while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  if (press && GetFocus() != top) SetFocus(top);
  UINT msg = 0;
  WPARAM keys = KeyState(event->state);
  if (event->button == 1) {
    msg = !press ? WM_LBUTTONUP : IsDoubleClick(widget, hwnd, event) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    keys = press ? keys | MK_LBUTTON : keys & ~MK_LBUTTON;
  } else if (event->button == 3) {
    g_lastPress = {};
    msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    keys = press ? keys | MK_RBUTTON : keys & ~MK_RBUTTON;
  }
  if (msg) SendMessage(hwnd, msg, keys, at);
  return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (TakesInput(hwnd))
    SendMessage(hwnd, WM_MOUSEMOVE, KeyState(event->state), PointerAt(hwnd, event->x, event->y));
  return TRUE;
}

gboolean OnLeave(GtkWidget* widget, GdkEventCrossing*, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (!TakesInput(hwnd)) return TRUE;
  int delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
  else if (event->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
  if (!delta) return FALSE;
  const LPARAM at = PointerAt(hwnd, event->x, event->y);
  POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  ClientToScreen(hwnd, &pt);
  SendMessage(hwnd, WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | KeyState(event->state),
              MAKELPARAM(pt.x, pt.y));
  return TRUE;
}

WPARAM VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Down: return VK_DOWN;
    case GDK_KEY_F5: return VK_F5;
    default: break;
  }
  const guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return 0;
}

LPARAM Modifiers(guint state) {
  LPARAM mods = 0;
  if (state & GDK_CONTROL_MASK) mods |= MOD_CONTROL;
  if (state & GDK_SHIFT_MASK) mods |= MOD_SHIFT;
  if (state & GDK_MOD1_MASK) mods |= MOD_ALT;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) mods |= MOD_WIN;
  return mods;
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (!TakesInput(hwnd)) return TRUE;
  const WPARAM vk = VirtualKey(event->keyval);
  if (!vk) return FALSE;
  HWND target = GetFocus();
  if (!target) target = hwnd;
  SendMessage(target, event->type == GDK_KEY_PRESS ? WM_KEYDOWN : WM_KEYUP, vk, Modifiers(event->state));
  return FALSE;  // the focused GTK widget (an edit) still gets its keys
}

gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus*, gpointer) {
  HWND hwnd = HwndOf(widget);
  HWND focus = GetFocus();
  bool inside = false;
  for (HWND h = focus; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (h == hwnd) inside = true;
  if (IsWindow(hwnd) && !inside) TakeFocusFromDesktop(hwnd);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus*, gpointer) {
  HWND hwnd = HwndOf(widget);
  HWND focus = GetFocus();
  for (HWND h = focus; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (h == hwnd) {
      SetFocus(nullptr);
      break;
    }
  return FALSE;
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (TakesInput(hwnd)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return TRUE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
  WindowRecord* record = FindRecord(HwndOf(widget));
  if (!record || !record->native) return FALSE;
  const RECT& m = static_cast<Native*>(record->native)->margins;
  const int x = event->x + m.left, y = event->y + m.top;
  if (record->rect.left != x || record->rect.top != y) {
    const int w = record->rect.Width(), h = record->rect.Height();
    record->rect = {x, y, x + w, y + h};
    Dispatch(record->hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  }
  return FALSE;
}

// The desktop minimises and restores windows on its own (task bar, switcher).
gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer) {
  if (WindowRecord* record = FindRecord(HwndOf(widget));
      record && (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED))
    record->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

void OnDragData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
                gpointer) {
  HWND hwnd = HwndOf(widget);
  std::vector<std::wstring> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri; ++uri)
      if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.push_back(AnsiToWide(file));
        g_free(file);
      }
    g_strfreev(uris);
  }
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty() && TakesInput(hwnd)) DeliverDroppedFiles(hwnd, paths);
}

// Name patterns ("*.png") matched without case against a file's own name bytes: the display name
// of a name that is not UTF-8 carries a note, so a plain pattern would never match it.
gboolean MatchesCaseFree(const GtkFileFilterInfo* info, gpointer data) {
  if (!info->filename) return FALSE;
  std::string name = info->filename;
  name.erase(0, name.find_last_of('/') + 1);
  for (char& c : name) c = g_ascii_tolower(c);
  for (const std::string& pattern : *static_cast<const std::vector<std::string>*>(data))
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return TRUE;
  return FALSE;
}

void AddCaseFreePatterns(GtkFileFilter* filter, const std::vector<std::wstring>& patterns) {
  auto* lowered = new std::vector<std::string>();
  for (const std::wstring& pattern : patterns) {
    std::string narrow = WideToAnsi(pattern);
    for (char& c : narrow) c = g_ascii_tolower(c);
    lowered->push_back(std::move(narrow));
  }
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, MatchesCaseFree, lowered,
                             [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
}

std::string CssColor(DWORD argb) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "rgba(%u,%u,%u,%.3f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                ((argb >> 24) & 0xFF) / 255.0);
  return buf;
}

class GtkBackend : public Backend {
 public:
  bool Headless() const override { return false; }

  void CreateNative(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    auto* native = new Native();
    record->native = native;
    native->fixed = gtk_fixed_new();
    native->area = gtk_drawing_area_new();
    Tag(native->area, hwnd);
    gtk_widget_add_events(native->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                            GDK_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(native->area, "draw", G_CALLBACK(OnDraw), nullptr);
    g_signal_connect(native->area, "button-press-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(native->area, "button-release-event", G_CALLBACK(OnButton), nullptr);
    g_signal_connect(native->area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
    g_signal_connect(native->area, "leave-notify-event", G_CALLBACK(OnLeave), nullptr);
    g_signal_connect(native->area, "scroll-event", G_CALLBACK(OnScroll), nullptr);
    gtk_fixed_put(GTK_FIXED(native->fixed), native->area, 0, 0);
    gtk_widget_show(native->area);
    gtk_widget_show(native->fixed);
    if (record->IsChild()) {
      Native* parent = NativeOf(record->parent);
      if (parent) gtk_fixed_put(GTK_FIXED(parent->fixed), native->fixed, record->rect.left, record->rect.top);
      gtk_widget_hide(native->fixed);
    } else {
      native->overlay = (record->exStyle & WS_EX_SCREENOVERLAY) != 0;
      // A pop-up GTK window is override-redirect on X11: the window manager neither places,
      // decorates nor stacks it, and it lies above the managed windows.
      native->toplevel = gtk_window_new(native->overlay ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
      Tag(native->toplevel, hwnd);
      gtk_window_set_decorated(GTK_WINDOW(native->toplevel), FALSE);
      gtk_window_set_resizable(GTK_WINDOW(native->toplevel), FALSE);
      GdkScreen* screen = gtk_widget_get_screen(native->toplevel);
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
          rgba && gdk_screen_is_composited(screen) && !native->overlay) {
        gtk_widget_set_visual(native->toplevel, rgba);
        gtk_widget_set_app_paintable(native->toplevel, TRUE);
        native->translucent = true;
        g_signal_connect(native->toplevel, "draw", G_CALLBACK(OnFrameDraw), nullptr);
        g_signal_connect(native->toplevel, "realize", G_CALLBACK(ShapeInput), nullptr);
      }
      if (Native* owner = NativeOf(record->owner); owner && owner->toplevel)
        gtk_window_set_transient_for(GTK_WINDOW(native->toplevel), GTK_WINDOW(owner->toplevel));
      gtk_container_add(GTK_CONTAINER(native->toplevel), native->fixed);
      g_signal_connect(native->toplevel, "key-press-event", G_CALLBACK(OnKey), nullptr);
      g_signal_connect(native->toplevel, "key-release-event", G_CALLBACK(OnKey), nullptr);
      g_signal_connect(native->toplevel, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
      g_signal_connect(native->toplevel, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
      g_signal_connect(native->toplevel, "delete-event", G_CALLBACK(OnDelete), nullptr);
      g_signal_connect(native->toplevel, "configure-event", G_CALLBACK(OnConfigure), nullptr);
      g_signal_connect(native->toplevel, "drag-data-received", G_CALLBACK(OnDragData), nullptr);
      g_signal_connect(native->toplevel, "window-state-event", G_CALLBACK(OnWindowState), nullptr);
      SyncTitle(hwnd);
    }
    SyncGeometry(hwnd);
  }

  void DestroyNative(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native) return;
    if (m_overlayGrab == hwnd) UngrabOverlay();
    X11ReleaseHotKeysOf(hwnd);
    PortalReleaseShortcutsOf(hwnd);
    for (auto it = m_edits.begin(); it != m_edits.end();) {
      if (it->second.hwnd == hwnd) {
        g_object_unref(it->second.css);
        it = m_edits.erase(it);
      } else {
        ++it;
      }
    }
    gtk_widget_destroy(native->toplevel ? native->toplevel : native->fixed);
    delete native;
    record->native = nullptr;
  }

  void SyncGeometry(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native) return;
    const double s = ScaleOf(hwnd);
    const int w = std::max(Px(record->rect.Width(), s), 1), h = std::max(Px(record->rect.Height(), s), 1);
    gtk_widget_set_size_request(native->area, w, h);
    gtk_widget_set_size_request(native->fixed, w, h);
    if (native->toplevel) {
      const RECT& m = native->margins;
      gtk_window_resize(GTK_WINDOW(native->toplevel), w + m.left + m.right, h + m.top + m.bottom);
      gtk_window_move(GTK_WINDOW(native->toplevel), record->rect.left - m.left, record->rect.top - m.top);
      if (native->translucent) ShapeInput(native->toplevel);
      if (native->appliedScale != s) {
        native->appliedScale = s;
        RescaleInside(hwnd);
      }
    } else if (Native* parent = NativeOf(record->parent)) {
      gtk_fixed_move(GTK_FIXED(parent->fixed), native->fixed, Px(record->rect.left, s), Px(record->rect.top, s));
    }
  }

  // A top-level window's scale changed: its child windows and edits are placed anew.
  void RescaleInside(HWND top) {
    for (HWND child : ChildrenOf(top)) {
      SyncGeometry(child);
      RescaleInside(child);
    }
    for (auto& [control, edit] : m_edits)
      if (edit.hwnd == top) SyncNativeControl(top, control);
    gtk_widget_queue_draw(NativeOf(top)->fixed);
  }

  void SyncVisibility(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native) return;
    GtkWidget* widget = native->toplevel ? native->toplevel : native->fixed;
    if (record->visible) {
      if (native->toplevel)
        gtk_window_move(GTK_WINDOW(native->toplevel), record->rect.left - native->margins.left,
                        record->rect.top - native->margins.top);
      gtk_widget_show(widget);
      // A window manager may place a new window by its own rules (a transient one over its
      // owner); asked again once mapped, it moves the window where the program put it.
      if (native->toplevel)
        gtk_window_move(GTK_WINDOW(native->toplevel), record->rect.left - native->margins.left,
                        record->rect.top - native->margins.top);
      if (native->overlay && !m_overlayGrab) GrabOverlay(hwnd, native);
    } else {
      if (m_overlayGrab == hwnd) UngrabOverlay();
      gtk_widget_hide(widget);
    }
  }

  void SyncTitle(HWND hwnd) override {
    Native* native = NativeOf(hwnd);
    if (native && native->toplevel)
      gtk_window_set_title(GTK_WINDOW(native->toplevel), WideToUtf8(FindRecord(hwnd)->title).c_str());
  }

  void SyncStyle(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native || !native->toplevel) return;
    GtkWindow* window = GTK_WINDOW(native->toplevel);
    gtk_window_set_keep_above(window, record->topmost);
    gtk_window_set_skip_taskbar_hint(window, (record->exStyle & WS_EX_TOOLWINDOW) != 0);
    if (record->acceptFiles && !native->dropTarget) {
      GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
      gtk_drag_dest_set(native->toplevel, GTK_DEST_DEFAULT_ALL, &target, 1, GDK_ACTION_COPY);
      native->dropTarget = true;
    } else if (!record->acceptFiles && native->dropTarget) {
      gtk_drag_dest_unset(native->toplevel);
      native->dropTarget = false;
    }
  }

  void SyncShadow(HWND hwnd) override {
    Native* native = NativeOf(hwnd);
    if (!native || !native->toplevel) return;
    if (native->translucent) {
      native->margins = ShadowMargins(FindRecord(hwnd)->shadow);
      gtk_widget_set_margin_start(native->fixed, native->margins.left);
      gtk_widget_set_margin_top(native->fixed, native->margins.top);
      gtk_widget_set_margin_end(native->fixed, native->margins.right);
      gtk_widget_set_margin_bottom(native->fixed, native->margins.bottom);
      SyncGeometry(hwnd);
    }
    gtk_widget_queue_draw(native->toplevel);
  }

  bool Composited() const override {
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
  }

  void Present(HWND hwnd) override {
    if (GtkWidget* top = Toplevel(hwnd)) gtk_window_present(GTK_WINDOW(top));
  }

  void Minimize(HWND hwnd) override {
    if (GtkWidget* top = Toplevel(hwnd)) gtk_window_iconify(GTK_WINDOW(top));
  }

  void Restore(HWND hwnd) override {
    if (GtkWidget* top = Toplevel(hwnd)) gtk_window_deiconify(GTK_WINDOW(top));
  }

  // Insensitivity passes down the GTK tree: the window's own widgets, its child windows' and
  // the foreign ones placed in any of them.
  void SyncEnabled(HWND hwnd) override {
    if (Native* native = NativeOf(hwnd)) gtk_widget_set_sensitive(native->fixed, FindRecord(hwnd)->enabled);
  }

  void SyncIcon(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native || !native->toplevel || !record->icon) return;
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_surface(record->icon->surface, 0, 0, record->icon->width, record->icon->height);
    if (!pixbuf) return;
    gtk_window_set_icon(GTK_WINDOW(native->toplevel), pixbuf);
    g_object_unref(pixbuf);
  }

  void Invalidate(HWND hwnd, const RECT& rc) override {
    Native* native = NativeOf(hwnd);
    if (!native) return;
    const double s = ScaleOf(hwnd);
    const int left = static_cast<int>(std::floor(rc.left * s)), top = static_cast<int>(std::floor(rc.top * s));
    gtk_widget_queue_draw_area(native->area, left, top, static_cast<int>(std::ceil(rc.right * s)) - left,
                               static_cast<int>(std::ceil(rc.bottom * s)) - top);
  }

  // A real pointer grab, as the capture of the desktop the programs were drawn for: every
  // pointer event goes to the capturing window, also outside it and with no button held.
  void SetCapture(HWND hwnd) override {
    // While an overlay holds the whole input, every pointer event already comes here.
    if (m_overlayGrab) return;
    ReleaseCapture();
    Native* native = NativeOf(hwnd);
    GdkWindow* window = native ? gtk_widget_get_window(native->area) : nullptr;
    if (!window || !gdk_window_is_viewable(window)) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkEvent* trigger = gtk_get_current_event();
    if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, trigger, nullptr, nullptr) ==
        GDK_GRAB_SUCCESS)
      m_grabSeat = seat;
    if (trigger) gdk_event_free(trigger);
  }

  void ReleaseCapture() override {
    if (m_overlayGrab) return;  // the overlay keeps its grab until it hides
    if (m_grabSeat) gdk_seat_ungrab(m_grabSeat);
    m_grabSeat = nullptr;
  }

  // The pointer and the keyboard go to the overlay, whatever had the focus, until it hides
  // (events over the program's own windows, such as the overlay's tool bar, still reach them).
  void GrabOverlay(HWND hwnd, Native* native) {
    GdkWindow* window = gtk_widget_get_window(native->toplevel);
    if (!window) return;
    ReleaseCapture();
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    // The key that started the capture may still hold the keyboard for a moment.
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
      if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr) ==
          GDK_GRAB_SUCCESS) {
        m_overlayGrab = hwnd;
        m_grabSeat = seat;
        return;
      }
      g_usleep(kGrabRetryMicroseconds);
    }
    std::fprintf(stderr, "kit/ui: the screen overlay could not take the keyboard and pointer\n");
  }

  void UngrabOverlay() {
    m_overlayGrab = nullptr;
    if (m_grabSeat) gdk_seat_ungrab(m_grabSeat);
    m_grabSeat = nullptr;
  }

  void Update(HWND hwnd) override {
    GtkWidget* top = Toplevel(hwnd);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window) return;
    // The one call in GTK 3 that paints pending invalidation synchronously, as UpdateWindow must.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_flush(gdk_window_get_display(window));
  }

  void SetCursor(HWND hwnd, CursorKind kind) override {
    Native* native = NativeOf(hwnd);
    GdkWindow* window = native ? gtk_widget_get_window(native->area) : nullptr;
    if (!window) return;
    static const char* const names[] = {"default", "pointer", "text", "wait", "move",
                                        "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"};
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), names[static_cast<int>(kind)]);
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
  }

  void FocusWindow(HWND hwnd) override {
    GtkWidget* top = Toplevel(hwnd);
    if (top && gtk_widget_get_visible(top) && !gtk_window_is_active(GTK_WINDOW(top)))
      gtk_window_present(GTK_WINDOW(top));
  }

  SIZE ScreenSize() const override {
    const RECT monitor = GtkPrimaryMonitor().rect;
    return {monitor.Width(), monitor.Height()};
  }

  MonitorInfo PrimaryMonitor() const override { return GtkPrimaryMonitor(); }
  std::vector<DesktopMonitor> Monitors() const override { return GtkMonitors(); }
  std::optional<POINT> PointerPosition() const override { return GtkPointerPosition(); }

  ScreenSnapshot TakeSnapshot() override {
    return IsWaylandSession() ? PortalScreenSnapshot(GtkPrimaryMonitor()) : X11RootSnapshot(CaptureArea());
  }

  bool IsOnScreen(HWND hwnd) const override {
    GtkWidget* top = Toplevel(hwnd);
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    // The window manager's word (iconified) may come before the server has taken the window off.
    return window && X11IsViewable(window);
  }

  bool GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) override {
    return IsWaylandSession() ? PortalBindShortcut(hwnd, id, modifiers, virtualKey)
                              : X11GrabHotKey(hwnd, id, modifiers, virtualKey);
  }

  bool OffersHotKeys() const override { return !IsWaylandSession() || PortalOffersShortcuts(); }

  void ReleaseHotKey(HWND hwnd, int id) override {
    if (IsWaylandSession()) PortalReleaseShortcut(hwnd, id);
    else X11ReleaseHotKey(hwnd, id);
  }

  bool BeginMoveDrag(HWND hwnd, POINT) override {
    GtkWidget* top = Toplevel(hwnd);
    GdkEvent* event = gtk_get_current_event();
    if (!top || !event) return false;
    double x = 0, y = 0;
    gdk_event_get_root_coords(event, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(top), 1, static_cast<int>(x), static_cast<int>(y),
                               gdk_event_get_time(event));
    gdk_event_free(event);
    return true;
  }

  void SyncNativeControl(HWND hwnd, CControlUI* control) override {
    auto* edit = dynamic_cast<CEditUI*>(control);
    Native* native = NativeOf(hwnd);
    if (!edit || !native) return;
    auto it = m_edits.find(control);
    if (it == m_edits.end()) it = m_edits.emplace(control, MakeEdit(hwnd, native, edit)).first;
    EditWidget& w = it->second;
    w.updating = true;
    const std::string text = WideToUtf8(edit->GetText());
    if (GTK_IS_ENTRY(w.inner)) {
      GtkEntry* entry = GTK_ENTRY(w.inner);
      if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
      gtk_editable_set_editable(GTK_EDITABLE(entry), !edit->IsReadOnly());
      gtk_entry_set_visibility(entry, !edit->IsPasswordMode());
      gtk_entry_set_max_length(entry, std::max(edit->GetMaxChar(), 0));
    } else {
      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner));
      GtkTextIter start, end;
      gtk_text_buffer_get_bounds(buffer, &start, &end);
      gchar* current = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
      if (text != current) gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<int>(text.size()));
      g_free(current);
      gtk_text_view_set_editable(GTK_TEXT_VIEW(w.inner), !edit->IsReadOnly());
      gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(w.inner), !edit->IsReadOnly());
    }
    gtk_widget_set_sensitive(w.outer, edit->IsEnabled());
    w.updating = false;
    const double s = ScaleOf(hwnd);
    Style(w, edit, s);
    const RECT rc = edit->GetPos();
    const RECT pad = edit->GetTextPadding();
    RECT box{rc.left + pad.left + 1, rc.top + pad.top + 1, rc.right - pad.right - 1, rc.bottom - pad.bottom - 1};
    if (box.IsEmpty() || !edit->IsVisible()) {
      gtk_widget_hide(w.outer);
      return;
    }
    gtk_fixed_move(GTK_FIXED(native->fixed), w.outer, Px(box.left, s), Px(box.top, s));
    gtk_widget_set_size_request(w.outer, std::max(Px(box.Width(), s), 1), std::max(Px(box.Height(), s), 1));
    gtk_widget_show_all(w.outer);
  }

  void RemoveNativeControl(CControlUI* control) override {
    auto it = m_edits.find(control);
    if (it == m_edits.end()) return;
    gtk_widget_destroy(it->second.outer);
    g_object_unref(it->second.css);
    m_edits.erase(it);
  }

  bool PlaceForeignWidget(HWND hwnd, void* handle, const RECT& rc, bool visible) override {
    Native* native = NativeOf(hwnd);
    if (!native || !GTK_IS_WIDGET(handle)) return false;
    GtkWidget* widget = GTK_WIDGET(handle);
    const double s = ScaleOf(hwnd);
    if (gtk_widget_get_parent(widget) != native->fixed) {
      if (gtk_widget_get_parent(widget)) return false;
      gtk_fixed_put(GTK_FIXED(native->fixed), widget, Px(rc.left, s), Px(rc.top, s));
    } else {
      gtk_fixed_move(GTK_FIXED(native->fixed), widget, Px(rc.left, s), Px(rc.top, s));
    }
    gtk_widget_set_size_request(widget, std::max(Px(rc.Width(), s), 1), std::max(Px(rc.Height(), s), 1));
    if (visible) gtk_widget_show_all(widget);
    else gtk_widget_hide(widget);
    return true;
  }

  void RemoveForeignWidget(void* handle) override {
    if (GTK_IS_WIDGET(handle)) gtk_widget_destroy(GTK_WIDGET(handle));
  }

  void SetToolTip(HWND hwnd, const std::wstring& text) override {
    if (Native* native = NativeOf(hwnd))
      gtk_widget_set_tooltip_text(native->area, text.empty() ? nullptr : WideToUtf8(text).c_str());
  }

  bool RunChooser(HWND owner, const ChooserRequest& request, std::vector<std::wstring>& chosen) override {
    const bool folder = request.mode == ChooserMode::Folder;
    GtkWidget* parent = Toplevel(owner);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        WideToUtf8(request.title).c_str(), parent ? GTK_WINDOW(parent) : nullptr,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "取消", GTK_RESPONSE_CANCEL,
        folder ? "选择" : "打开", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.mode == ChooserMode::OpenFiles);
    for (const FileFilter& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, WideToUtf8(f.name).c_str());
      AddCaseFreePatterns(filter, f.patterns);
      gtk_file_chooser_add_filter(chooser, filter);
    }
    const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    if (accepted) {
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* f = files; f; f = f->next) {
        std::wstring path = AnsiToWide(static_cast<const char*>(f->data));
        if (folder && (path.empty() || path.back() != L'/')) path += L'/';
        chosen.push_back(path);
        g_free(f->data);
      }
      g_slist_free(files);
    }
    gtk_widget_destroy(dialog);
    return accepted && !chosen.empty();
  }

 private:
  static void Tag(GtkWidget* widget, HWND hwnd) { g_object_set_data(G_OBJECT(widget), "kit-ui-hwnd", hwnd); }

  static GtkWidget* Toplevel(HWND hwnd) {
    for (HWND h = hwnd; h;) {
      WindowRecord* record = FindRecord(h);
      if (!record) return nullptr;
      if (!record->IsChild()) return record->native ? static_cast<Native*>(record->native)->toplevel : nullptr;
      h = record->parent;
    }
    return nullptr;
  }

  EditWidget MakeEdit(HWND hwnd, Native* native, CEditUI* edit) {
    EditWidget w{hwnd, nullptr, nullptr, gtk_css_provider_new()};
    if (edit->IsMultiLine()) {
      w.inner = gtk_text_view_new();
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w.inner), GTK_WRAP_WORD_CHAR);
      w.outer = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w.outer), GTK_POLICY_NEVER,
                                     edit->HasVScroll() ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
      gtk_container_add(GTK_CONTAINER(w.outer), w.inner);
      g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w.inner)), "changed", G_CALLBACK(OnBufferChanged), edit);
    } else {
      w.inner = w.outer = gtk_entry_new();
      gtk_entry_set_has_frame(GTK_ENTRY(w.inner), FALSE);
      // As narrow as its control, also in a window drawn smaller.
      gtk_entry_set_width_chars(GTK_ENTRY(w.inner), 1);
      g_signal_connect(w.inner, "changed", G_CALLBACK(OnEntryChanged), edit);
    }
    gtk_style_context_add_provider(gtk_widget_get_style_context(w.inner), GTK_STYLE_PROVIDER(w.css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_fixed_put(GTK_FIXED(native->fixed), w.outer, 0, 0);
    return w;
  }

  static void Style(EditWidget& w, CEditUI* edit, double scale) {
    const TFontInfo* font = edit->GetManager() ? edit->GetManager()->GetFontInfo(edit->GetFont())
                                               : CPaintManagerUI::GetFallbackFont();
    const DWORD text = edit->GetTextColor() ? edit->GetTextColor() : 0xFF000000;
    const DWORD back = edit->GetBkColor() ? edit->GetBkColor() : 0xFFFFFFFF;
    const char* node = GTK_IS_ENTRY(w.inner) ? "entry" : "textview, textview text";
    const std::string css = std::string(node) + " { font-family: \"Noto Sans CJK SC\"; font-size: " +
                            std::to_string(std::max(Px(font->size, scale), 1)) + "px; color: " + CssColor(text | 0xFF000000) +
                            "; background-color: " + CssColor(back) +
                            "; border: none; box-shadow: none; padding: 0; min-height: 0; }";
    gtk_css_provider_load_from_data(w.css, css.c_str(), -1, nullptr);
  }

  static void OnEntryChanged(GtkEditable* editable, gpointer data) {
    auto* edit = static_cast<CEditUI*>(data);
    auto& backend = static_cast<GtkBackend&>(GetBackend());
    auto it = backend.m_edits.find(edit);
    if (it == backend.m_edits.end() || it->second.updating) return;
    edit->OnNativeTextChanged(Utf8ToWide(gtk_entry_get_text(GTK_ENTRY(editable))));
  }

  static void OnBufferChanged(GtkTextBuffer* buffer, gpointer data) {
    auto* edit = static_cast<CEditUI*>(data);
    auto& backend = static_cast<GtkBackend&>(GetBackend());
    auto it = backend.m_edits.find(edit);
    if (it == backend.m_edits.end() || it->second.updating) return;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
    edit->OnNativeTextChanged(Utf8ToWide(text));
    g_free(text);
  }

  static constexpr int kGrabAttempts = 50;
  static constexpr gulong kGrabRetryMicroseconds = 10000;

  std::map<CControlUI*, EditWidget> m_edits;
  GdkSeat* m_grabSeat = nullptr;
  HWND m_overlayGrab = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeGtkBackend() {
  // Override-redirect windows, root snapshots and key grabs are X11's; a Wayland session runs the
  // program through XWayland.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkBackend>();
}

}  // namespace kitui
