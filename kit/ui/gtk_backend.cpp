/*
 * Implements the Backend interface on GTK 3: a window's record points to a Native holding its
 * widgets, and the Sync methods push the record's current state into them. A window is a GtkFixed
 * with a drawing area at its origin; a top-level one sits in a GtkWindow, a child one in its
 * parent's GtkFixed. CreateNative comes first and DestroyNative undoes it. Sizes and inner
 * positions are scaled by the window's scale, while a toplevel's position is used as recorded. Hot
 * keys and snapshots choose between X11 and the desktop portal on each call.
 */
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "kit/ui/backend.h"
#include "kit/ui/gtk_choosers.h"
#include "kit/ui/gtk_events.h"
#include "kit/ui/gtk_grabs.h"
#include "kit/ui/gtk_native.h"
#include "kit/ui/gtk_native_edits.h"
#include "kit/ui/gtk_screen.h"
#include "kit/ui/portal_screenshot.h"
#include "kit/ui/portal_shortcuts.h"
#include "kit/ui/render.h"
#include "kit/ui/window.h"
#include "kit/ui/window_edge.h"
#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"

// The desktop backend: the windows themselves (see Native for what each is made of); input,
// edits, grabs and choosers live in the gtk_* files beside this one. Only the interface thread
// calls into GTK.
namespace kitui {
namespace {

class GtkBackend : public Backend {
 public:
  bool Headless() const override { return false; }

  void CreateNative(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    auto* native = new Native();
    // Set before the widgets are made because SyncTitle and SyncGeometry below look the Native up
    // again through the window handle. The record holds the pointer until DestroyNative deletes
    // it.
    record->native = native;
    native->fixed = gtk_fixed_new();
    native->area = gtk_drawing_area_new();
    Tag(native->area, hwnd);
    ConnectAreaEvents(native->area);
    gtk_fixed_put(GTK_FIXED(native->fixed), native->area, 0, 0);
    gtk_widget_show(native->area);
    gtk_widget_show(native->fixed);
    if (record->IsChild()) {
      Native* parent = NativeOf(record->parent);
      // This position is not scaled yet; the SyncGeometry call at the end moves the child to its
      // scaled place.
      if (parent) gtk_fixed_put(GTK_FIXED(parent->fixed), native->fixed, record->rect.left, record->rect.top);
      // A child starts hidden and appears when SyncVisibility shows its fixed widget. For a
      // top-level window the fixed widget stays shown, and only the toplevel is shown or hidden.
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
        // The visual has to be chosen before the toplevel is realized. Per-pixel transparency
        // needs a compositor, so without one, or for an overlay, the window stays opaque and gets
        // no shadow margins.
        gtk_widget_set_visual(native->toplevel, rgba);
        gtk_widget_set_app_paintable(native->toplevel, TRUE);
        native->translucent = true;
        ConnectTranslucentFrame(native->toplevel);
      }
      if (Native* owner = NativeOf(record->owner); owner && owner->toplevel)
        gtk_window_set_transient_for(GTK_WINDOW(native->toplevel), GTK_WINDOW(owner->toplevel));
      gtk_container_add(GTK_CONTAINER(native->toplevel), native->fixed);
      ConnectToplevelEvents(native->toplevel);
      SyncTitle(hwnd);
    }
    SyncGeometry(hwnd);
  }

  // Grabs, hot keys and edits tied to this window are let go while its widgets still exist;
  // destroying first would take the widgets away beneath them. Destroying the toplevel takes the
  // fixed widget with it, while a child window has only its fixed widget to destroy.
  void DestroyNative(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native) return;
    if (m_grabs.Overlay() == hwnd) m_grabs.UngrabOverlay();
    X11ReleaseHotKeysOf(hwnd);
    PortalReleaseShortcutsOf(hwnd);
    m_edits.ForgetWindow(hwnd);
    gtk_widget_destroy(native->toplevel ? native->toplevel : native->fixed);
    delete native;
    record->native = nullptr;
  }

  void SyncGeometry(HWND hwnd) override {
    WindowRecord* record = FindRecord(hwnd);
    Native* native = NativeOf(hwnd);
    if (!native) return;
    const double s = ScaleOf(hwnd);
    // At least one pixel each way, because gtk_window_resize rejects a size of zero.
    const int w = std::max(Px(record->rect.Width(), s), 1), h = std::max(Px(record->rect.Height(), s), 1);
    gtk_widget_set_size_request(native->area, w, h);
    gtk_widget_set_size_request(native->fixed, w, h);
    if (native->toplevel) {
      const RECT& m = native->margins;
      // The margins surround the content: an area of 300 by 150 with margins of 10 left and right,
      // 8 above and 12 below makes a toplevel of 320 by 170, moved 10 left and 8 up so that the
      // content stays at the record's position.
      gtk_window_resize(GTK_WINDOW(native->toplevel), w + m.left + m.right, h + m.top + m.bottom);
      gtk_window_move(GTK_WINDOW(native->toplevel), record->rect.left - m.left, record->rect.top - m.top);
      if (native->translucent) ShapeInput(native->toplevel);
      // Child windows and edits are placed again only when the scale has changed, not on each move
      // or resize.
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
    // The recursion reaches grandchildren, which SyncGeometry on the child alone would not move,
    // as it descends only from a toplevel.
    for (HWND child : ChildrenOf(top)) {
      SyncGeometry(child);
      RescaleInside(child);
    }
    m_edits.Rescale(top);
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
      // The grab needs the GdkWindow that showing the widget has created, so it comes after
      // gtk_widget_show; an overlay that already holds the grab is not displaced.
      if (native->overlay && !m_grabs.Overlay()) m_grabs.GrabOverlay(hwnd, gtk_widget_get_window(native->toplevel));
    } else {
      if (m_grabs.Overlay() == hwnd) m_grabs.UngrabOverlay();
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
    // dropTarget remembers what GTK was last told, so the drop target is set or unset only when
    // acceptFiles changes. Files arrive as a text/uri-list, accepted for copying only.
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
      // The margins push the content inwards to leave room for the shadow around it, and
      // SyncGeometry then enlarges and shifts the toplevel to match. An opaque window is only
      // redrawn.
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
    // Rounding goes outwards so that no partly touched pixel is missed: at scale 1.5, left 1 and
    // right 3 become 1 and 5, a width of 4.
    const int left = static_cast<int>(std::floor(rc.left * s)), top = static_cast<int>(std::floor(rc.top * s));
    gtk_widget_queue_draw_area(native->area, left, top, static_cast<int>(std::ceil(rc.right * s)) - left,
                               static_cast<int>(std::ceil(rc.bottom * s)) - top);
  }

  void SetCapture(HWND hwnd) override {
    Native* native = NativeOf(hwnd);
    m_grabs.SetCapture(native ? gtk_widget_get_window(native->area) : nullptr);
  }

  void ReleaseCapture() override { m_grabs.ReleaseCapture(); }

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
    // Indexed by the value of CursorKind, so the order must follow that enum and a new kind needs
    // a name here.
    static const char* const names[] = {"default", "pointer", "text", "wait", "move",
                                        "ew-resize", "ns-resize", "nwse-resize", "nesw-resize"};
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), names[static_cast<int>(kind)]);
    // A theme without the name gives null, and setting null makes the window use its parent's
    // cursor.
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
  }

  void FocusWindow(HWND hwnd) override {
    GtkWidget* top = Toplevel(hwnd);
    // gtk_window_present would also show a hidden window, so only a visible, inactive one is
    // presented.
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
    // Under XWayland the X11 root does not hold the picture of native Wayland windows, so such a
    // session goes through the portal.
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
    // The same test as in GrabHotKey, so a key is released by the side that took it.
    if (IsWaylandSession()) PortalReleaseShortcut(hwnd, id);
    else X11ReleaseHotKey(hwnd, id);
  }

  bool BeginMoveDrag(HWND hwnd, POINT) override {
    GtkWidget* top = Toplevel(hwnd);
    // There is a current event only while GTK is handling one, so a drag can start from an input
    // handler and is refused elsewhere. The event's root coordinates are used in place of the
    // POINT argument.
    GdkEvent* event = gtk_get_current_event();
    if (!top || !event) return false;
    double x = 0, y = 0;
    gdk_event_get_root_coords(event, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(top), 1, static_cast<int>(x), static_cast<int>(y),
                               gdk_event_get_time(event));
    gdk_event_free(event);
    return true;
  }

  void SyncNativeControl(HWND hwnd, CControlUI* control) override { m_edits.Sync(hwnd, control); }

  void RemoveNativeControl(CControlUI* control) override { m_edits.Remove(control); }

  bool PlaceForeignWidget(HWND hwnd, void* handle, const RECT& rc, bool visible) override {
    Native* native = NativeOf(hwnd);
    if (!native || !GTK_IS_WIDGET(handle)) return false;
    GtkWidget* widget = GTK_WIDGET(handle);
    const double s = ScaleOf(hwnd);
    if (gtk_widget_get_parent(widget) != native->fixed) {
      // A widget that sits in another container is refused, since a GTK widget has a single
      // parent. One without a parent is put in, and on later calls it is only moved.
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

  // An empty text becomes null, which removes the tooltip instead of showing an empty one.
  void SetToolTip(HWND hwnd, const std::wstring& text) override {
    if (Native* native = NativeOf(hwnd))
      gtk_widget_set_tooltip_text(native->area, text.empty() ? nullptr : WideToUtf8(text).c_str());
  }

  bool RunChooser(HWND owner, const ChooserRequest& request, std::vector<std::wstring>& chosen) override {
    return RunGtkChooser(Toplevel(owner), request, chosen);
  }

 private:
  NativeEdits m_edits;
  InputGrabs m_grabs;
};

}  // namespace

std::unique_ptr<Backend> MakeGtkBackend() {
  // Override-redirect windows, root snapshots and key grabs are X11's; a Wayland session runs the
  // program through XWayland.
  gdk_set_allowed_backends("x11");
  // The backend restriction above must come before this call, which opens the display. If that
  // fails, null is returned and no backend is made, so the caller must check the result.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkBackend>();
}

}  // namespace kitui
