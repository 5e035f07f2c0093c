/*
 * Turns GTK signals into Win32-style window messages and paints the windows. Each handler finds
 * the HWND behind its widget, converts pixels, button state or key values to the Win32 form, and
 * sends the message to that window or, for keys, to the focused one. Drawing goes the other way:
 * the cairo context is scaled so that windows paint in layout units. The handlers share the window
 * records and the last left press, which decides double clicks. The Connect functions at the end
 * attach the handlers to a drawing area, a top-level window or a translucent frame.
 */
#include "kit/ui/gtk_events.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/ui/gtk_native.h"
#include "kit/ui/window.h"
#include "kit/ui/window_edge.h"
#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"

namespace kitui {
namespace {

// Pixels of the window's drawing area back to layout units.
LPARAM PointerAt(HWND hwnd, double x, double y) {
  const double s = ScaleOf(hwnd);
  // Floor, not a cast alone, because a grabbed pointer can be left of or above the window: -0.5
  // must become -1, outside, and not 0, inside. At scale 0.5, pixel 101 is layout unit 202.
  return MAKELPARAM(static_cast<int>(std::floor(x / s)), static_cast<int>(std::floor(y / s)));
}

// GDK reports the state from just before the event, so for a press or release the button concerned
// is still missing or still set; OnButton corrects that.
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
    // SOURCE replaces the pixels, alpha included; the default OVER operator would leave the old
    // ones in place under a fully transparent colour.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  // One transform draws a window that does not fit the work area smaller, all of it.
  const double scale = ScaleOf(hwnd);
  cairo_scale(cr, scale, scale);
  double x1, y1, x2, y2;
  // Read after the scaling, so the extents are in layout units. The far edges are rounded up, 10.2
  // to 11, so that a partly covered unit is repainted too.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  record->wnd->PaintWindow(cr, {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999),
                                static_cast<int>(y2 + 0.999)});
  // Drawn last, over the content. Translucent windows have their shadow painted by OnFrameDraw
  // instead.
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
  // No transform is set here: the margins are already in pixels, and only the record's layout size
  // goes through Px.
  PaintShadow(cr, record->shadow,
              {m.left, m.top, m.left + Px(record->rect.Width(), record->scale), m.top + Px(record->rect.Height(), record->scale)},
              record->roundCorner);
  // FALSE lets GTK go on to draw the children, which puts the client area on top of the shadow.
  return FALSE;
}

}  // namespace

// Only the client area takes the pointer; presses on the shadow reach what lies under it.
void ShapeInput(GtkWidget* toplevel) {
  WindowRecord* record = FindRecord(HwndOf(toplevel));
  GdkWindow* window = gtk_widget_get_window(toplevel);
  // There is no GdkWindow before the widget is realized; the realize handler calls this again once
  // there is one.
  if (!record || !record->native || !window) return;
  const RECT& m = static_cast<Native*>(record->native)->margins;
  // With a left margin of 20 and a client 300 pixels wide, x from 20 to 319 takes the pointer and
  // 19 does not.
  const cairo_rectangle_int_t client{m.left, m.top, Px(record->rect.Width(), record->scale),
                                     Px(record->rect.Height(), record->scale)};
  cairo_region_t* region = cairo_region_create_rectangle(&client);
  gdk_window_input_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

namespace {

// Win32 decides at the second press that it is a double click, so a window sees down, up,
// double-click, up. GTK reports that press as a plain press and adds a 2BUTTON_PRESS after it;
// the presses are counted here instead and GTK's own double and triple presses are dropped.
struct LastPress {
  HWND hwnd = nullptr;
  guint32 time = 0;
  double x = 0, y = 0;
  // Set when the press completed a double click, so a third quick press starts afresh: down,
  // double, down, double.
  bool wasDouble = false;
};
LastPress g_lastPress;

// Call exactly once for each left press, since it also stores that press for the next comparison.
// Both the time and the distance limits come from the GTK settings.
bool IsDoubleClick(GtkWidget* widget, HWND hwnd, const GdkEventButton* event) {
  gint time = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, "gtk-double-click-distance",
               &distance, nullptr);
  // Times are unsigned 32-bit milliseconds, so the difference stays right when the clock wraps.
  // Positions are root coordinates, so a window that moves between the presses does not distort
  // the distance.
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
  // Drops GDK's own double and triple press events; the plain press that comes with each has
  // already been handled.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const bool press = event->type == GDK_BUTTON_PRESS;
  const LPARAM at = PointerAt(hwnd, event->x, event->y);
  // Focus goes to the top-level window, found by climbing until a window lacks WS_CHILD. A press
  // therefore also takes the focus away from a focused child.
  HWND top = hwnd;
  while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  if (press && GetFocus() != top) SetFocus(top);
  UINT msg = 0;
  WPARAM keys = KeyState(event->state);
  if (event->button == 1) {
    // IsDoubleClick is reached for presses only, so a release never overwrites the stored press.
    msg = !press ? WM_LBUTTONUP : IsDoubleClick(widget, hwnd, event) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    keys = press ? keys | MK_LBUTTON : keys & ~MK_LBUTTON;
  } else if (event->button == 3) {
    // A right click in between breaks the pair: left, right, left within the time limit gives two
    // single presses.
    g_lastPress = {};
    msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    keys = press ? keys | MK_RBUTTON : keys & ~MK_RBUTTON;
  }
  // Other buttons leave msg at 0 and send nothing, though their press has still moved the focus.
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
  // Checks only that the window exists, not TakesInput, so a window learns that the pointer left
  // even while its other input is being swallowed.
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean OnScroll(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  HWND hwnd = HwndOf(widget);
  if (!TakesInput(hwnd)) return TRUE;
  int delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
  else if (event->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
  // Anything but a plain up or down step, such as sideways scrolling, is left to GTK.
  if (!delta) return FALSE;
  const LPARAM at = PointerAt(hwnd, event->x, event->y);
  POINT pt{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, which carry
  // client ones.
  ClientToScreen(hwnd, &pt);
  // The cast to 16 bits keeps a negative delta inside the high word: -120 becomes 0xFF88, with no
  // sign bits spilling above it.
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
  // Win32 key codes for letters and digits equal their upper-case ASCII values, so 'a' is sent as
  // 0x41. Any key not covered gives 0, and OnKey then sends no message.
  const guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return 0;
}

// These MOD_ flags travel in the lParam of the key messages, where Win32 itself puts the repeat
// count and scan code; receivers must read them as modifiers.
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
  // Keys arrive at the top-level widget but belong to the focused window, which may be a child;
  // the top-level window gets them when nothing has the focus.
  HWND target = GetFocus();
  if (!target) target = hwnd;
  SendMessage(target, event->type == GDK_KEY_PRESS ? WM_KEYDOWN : WM_KEYUP, vk, Modifiers(event->state));
  return FALSE;  // the focused GTK widget (an edit) still gets its keys
}

gboolean OnFocusIn(GtkWidget* widget, GdkEventFocus*, gpointer) {
  HWND hwnd = HwndOf(widget);
  HWND focus = GetFocus();
  bool inside = false;
  // Climbs from the focused window to its top-level one. If this window is on the way, the focus
  // is already inside and is kept, so a focused child does not lose it when the desktop activates
  // the window.
  for (HWND h = focus; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (h == hwnd) inside = true;
  if (IsWindow(hwnd) && !inside) TakeFocusFromDesktop(hwnd);
  return FALSE;
}

gboolean OnFocusOut(GtkWidget* widget, GdkEventFocus*, gpointer) {
  HWND hwnd = HwndOf(widget);
  HWND focus = GetFocus();
  // Clears the focus only if it is still inside this window. When it has already moved to another
  // top-level window, the late focus-out must not take it away from there.
  for (HWND h = focus; h; h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr)
    if (h == hwnd) {
      SetFocus(nullptr);
      break;
    }
  return FALSE;
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer) {
  HWND hwnd = HwndOf(widget);
  // Posted, not sent, so the window handles the close after this signal handler has returned.
  if (TakesInput(hwnd)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  // TRUE stops GTK from destroying the widget by itself; whether to close is up to the window.
  return TRUE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
  WindowRecord* record = FindRecord(HwndOf(widget));
  if (!record || !record->native) return FALSE;
  const RECT& m = static_cast<Native*>(record->native)->margins;
  // The event gives the frame's origin, while the record holds that of the client area: a frame at
  // (80, 90) with margins of 20 puts the client at (100, 110).
  const int x = event->x + m.left, y = event->y + m.top;
  // Configure events also come for size changes, so WM_MOVE goes out only when the position really
  // differs. The width and height are carried over unchanged.
  if (record->rect.left != x || record->rect.top != y) {
    const int w = record->rect.Width(), h = record->rect.Height();
    record->rect = {x, y, x + w, y + h};
    Dispatch(record->hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
  }
  return FALSE;
}

// The desktop minimises and restores windows on its own (task bar, switcher).
gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer) {
  // Other state changes, such as maximising, arrive here too and must leave the minimized flag
  // alone.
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
  // Ends the drag before the files are delivered, so the source application does not wait while
  // the window works on them.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty() && TakesInput(hwnd)) DeliverDroppedFiles(hwnd, paths);
}

void OnRealizeShape(GtkWidget* toplevel, gpointer) { ShapeInput(toplevel); }

}  // namespace

void ConnectAreaEvents(GtkWidget* area) {
  // GDK reports these events only for windows that ask for them; without the mask the pointer and
  // wheel handlers below would stay silent.
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(area, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(area, "button-press-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(area, "button-release-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(area, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(area, "leave-notify-event", G_CALLBACK(OnLeave), nullptr);
  g_signal_connect(area, "scroll-event", G_CALLBACK(OnScroll), nullptr);
}

void ConnectToplevelEvents(GtkWidget* toplevel) {
  g_signal_connect(toplevel, "key-press-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(toplevel, "key-release-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(toplevel, "focus-in-event", G_CALLBACK(OnFocusIn), nullptr);
  g_signal_connect(toplevel, "focus-out-event", G_CALLBACK(OnFocusOut), nullptr);
  g_signal_connect(toplevel, "delete-event", G_CALLBACK(OnDelete), nullptr);
  g_signal_connect(toplevel, "configure-event", G_CALLBACK(OnConfigure), nullptr);
  // Fires only once the widget is a drag destination, which connecting the handler does not make
  // it.
  g_signal_connect(toplevel, "drag-data-received", G_CALLBACK(OnDragData), nullptr);
  g_signal_connect(toplevel, "window-state-event", G_CALLBACK(OnWindowState), nullptr);
}

void ConnectTranslucentFrame(GtkWidget* toplevel) {
  // Runs before GTK's own draw handler, which paints the children, so the shadow ends up
  // underneath.
  g_signal_connect(toplevel, "draw", G_CALLBACK(OnFrameDraw), nullptr);
  // GTK's own realize handler runs first, so the GdkWindow exists by the time the input shape is
  // set.
  g_signal_connect(toplevel, "realize", G_CALLBACK(OnRealizeShape), nullptr);
}

}  // namespace kitui
