/*
 * Asks the X server directly for what GDK does not offer: whether a window is really viewable,
 * pictures of the root window, and global hot keys. A picture comes through shared memory or,
 * failing that, through XGetImage, and ends as a Cairo surface in device pixels with the monitor's
 * scale set on it. Hot keys are grabbed on the root window and remembered in g_hotKeys, where a
 * GDK event filter finds them and posts WM_HOTKEY. Grabs and picture requests run inside GDK error
 * traps, because an X error outside one ends the program.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kit/ui/gtk_screen.h"
#include "kit/ui/messages.h"

namespace kitui {
namespace {

// Null without a display or on another kind, such as Wayland.
Display* XDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// Counts on the usual X layout, with Alt on Mod1 and the MOD_WIN key on Mod4; the server's
// modifier map is not asked.
unsigned XModifiers(UINT modifiers) {
  unsigned mask = 0;
  if (modifiers & MOD_CONTROL) mask |= ControlMask;
  if (modifiers & MOD_SHIFT) mask |= ShiftMask;
  if (modifiers & MOD_ALT) mask |= Mod1Mask;
  if (modifiers & MOD_WIN) mask |= Mod4Mask;
  return mask;
}

// NumLock (Mod2) and CapsLock (Lock) must not stop the hot key.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Holds the key in both forms: modifiers and virtualKey go back out in the message, code and mask
// are compared with X events and needed again to ungrab.
struct HotKey {
  HWND hwnd;
  int id;
  UINT modifiers, virtualKey;
  KeyCode code;
  unsigned mask;
};
std::map<std::pair<HWND, int>, HotKey> g_hotKeys;
bool g_filterAdded = false;

// The filter sees the program's other events too, so whatever is no registered key must be passed
// on.
GdkFilterReturn OnRootKey(GdkXEvent* xevent, GdkEvent*, gpointer) {
  const XEvent* event = static_cast<const XEvent*>(xevent);
  if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
  // The lock bits are dropped before comparing: Ctrl+A with NumLock on arrives as ControlMask |
  // Mod2Mask and must equal ControlMask.
  const unsigned state = event->xkey.state & ~(LockMask | Mod2Mask);
  for (const auto& [key, hot] : g_hotKeys)
    if (hot.code == event->xkey.keycode && hot.mask == state) {
      PostMessage(hot.hwnd, WM_HOTKEY, static_cast<WPARAM>(hot.id), MAKELPARAM(hot.modifiers, hot.virtualKey));
      return GDK_FILTER_REMOVE;
    }
  return GDK_FILTER_CONTINUE;
}

// A picture of the root window through shared memory (MIT-SHM): several times faster than
// sending the pixels over the connection. Get gives nothing where the server does not offer it.
struct ShmImage {
  // Each step needs the one before it. Where one fails, attached stays false and the destructor
  // undoes only what was done. The caller must hold an error trap.
  ShmImage(Display* display, int width, int height) : x(display) {
    if (!XShmQueryExtension(x)) return;
    // Made without pixels first, because the segment's size depends on the bytes_per_line chosen
    // here.
    image = XShmCreateImage(x, DefaultVisual(x, DefaultScreen(x)), DefaultDepth(x, DefaultScreen(x)), ZPixmap, nullptr,
                            &info, width, height);
    if (!image) return;
    info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    info.shmaddr = image->data = info.shmid >= 0 ? static_cast<char*>(shmat(info.shmid, nullptr, 0)) : nullptr;
    info.readOnly = False;
    // Marked this early, the segment cannot outlive a crash; Linux still lets the server attach
    // while this side holds it.
    if (info.shmid >= 0) shmctl(info.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    attached = info.shmaddr && info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(x, &info);
    // Makes the server handle the attach now, so that an error arrives inside the caller's trap.
    XSync(x, False);
  }
  ~ShmImage() {
    // The server lets go first, and the sync waits for it, before the memory is unmapped here.
    if (attached) {
      XShmDetach(x, &info);
      XSync(x, False);
    }
    if (info.shmaddr && info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info.shmaddr);
    if (image) {
      // The pixels belonged to the segment, not to the image, and must not be freed with it.
      image->data = nullptr;
      XDestroyImage(image);
    }
  }
  // Fills the segment with an area of the image's size from (left, top) on. The image stays owned
  // by this struct, so callers must not destroy it.
  XImage* Get(int left, int top) {
    return attached && XShmGetImage(x, DefaultRootWindow(x), image, left, top, AllPlanes) ? image : nullptr;
  }
  Display* x;
  XShmSegmentInfo info{};
  XImage* image = nullptr;
  bool attached = false;
};

// Must cover the same lock variants as the grab, or some would stay held.
void Ungrab(Display* x, const HotKey& hot) {
  for (unsigned variant : kLockVariants) XUngrabKey(x, hot.code, hot.mask | variant, DefaultRootWindow(x));
}

}  // namespace

bool X11IsViewable(GdkWindow* window) {
  Display* x = XDisplay();
  if (!x || !GDK_IS_X11_WINDOW(window)) return gdk_window_is_viewable(window);
  XWindowAttributes attributes;
  GdkDisplay* display = gdk_display_get_default();
  // The window may already be gone on the server; the trap turns that error into a plain false.
  gdk_x11_display_error_trap_push(display);
  const Status known = XGetWindowAttributes(x, gdk_x11_window_get_xid(window), &attributes);
  gdk_x11_display_error_trap_pop_ignored(display);
  return known && attributes.map_state == IsViewable;
}

ScreenSnapshot X11RootSnapshot(const MonitorInfo& monitor) {
  ScreenSnapshot snapshot;
  snapshot.scale = monitor.scale;
  Display* x = XDisplay();
  if (!x) {
    snapshot.error = "the display is no X display";
    return snapshot;
  }
  const int s = monitor.scale;
  // The monitor's rectangle is in scaled units: 1920 × 1080 at scale 2 is a picture of 3840 × 2160
  // pixels.
  const int w = monitor.rect.Width() * s, h = monitor.rect.Height() * s;
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  auto shm = std::make_unique<ShmImage>(x, w, h);
  XImage* image = shm->Get(monitor.rect.left * s, monitor.rect.top * s);
  if (!image)
    image = XGetImage(x, DefaultRootWindow(x), monitor.rect.left * s, monitor.rect.top * s, w, h, AllPlanes, ZPixmap);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!image) {
    snapshot.error = "the X server gave no picture of the screen";
    return snapshot;
  }
  // True when each pixel is a little-endian 32-bit word with red, green and blue where Cairo's
  // RGB24 has them on a little-endian machine, so rows can be used as they are.
  const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                      image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  if (direct && image == shm->image && image->bytes_per_line == cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w)) {
    // The shared memory already holds the picture as Cairo lays it out: the surface keeps it.
    CairoSurfacePtr picture(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image->data),
                                                                CAIRO_FORMAT_RGB24, w, h, image->bytes_per_line));
    static cairo_user_data_key_t key;
    // The surface now owns the segment and deletes it with its last reference. That detaches from
    // the X server, so the picture must go before the display is closed.
    cairo_surface_set_user_data(picture.get(), &key, shm.release(),
                                [](void* segment) { delete static_cast<ShmImage*>(segment); });
    cairo_surface_set_device_scale(picture.get(), s, s);
    snapshot.picture = std::move(picture);
    return snapshot;
  }
  CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  unsigned char* data = cairo_image_surface_get_data(picture.get());
  const int stride = cairo_image_surface_get_stride(picture.get());
  for (int row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + row * stride);
    if (direct) {
      // Copied row by row, as the two strides may differ.
      std::memcpy(out, image->data + row * image->bytes_per_line, static_cast<std::size_t>(w) * 4);
      continue;
    }
    // Other visuals: pixel by pixel through their masks.
    for (int col = 0; col < w; ++col) {
      const unsigned long p = XGetPixel(image, col, row);
      // Stretches a channel of any width to 0-255: for the mask 0xF800 the shift is 11 and the
      // maximum 31, so 16 becomes 16 * 255 / 31 = 131. A zero mask must be caught first, as it has
      // no lowest bit to count to and would divide by zero.
      const auto channel = [p](unsigned long mask) -> std::uint32_t {
        if (!mask) return 0;
        const int shift = __builtin_ctzl(mask);
        const unsigned long max = mask >> shift;
        return static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / max);
      };
      out[col] = (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) | channel(image->blue_mask);
    }
  }
  // Only an image from XGetImage is freed here; the shared one goes with shm.
  if (image != shm->image) XDestroyImage(image);
  // Cairo has to be told of pixels written without it.
  cairo_surface_mark_dirty(picture.get());
  cairo_surface_set_device_scale(picture.get(), s, s);
  snapshot.picture = std::move(picture);
  return snapshot;
}

bool X11GrabHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  Display* x = XDisplay();
  if (!x) return false;
  // Lets go of the pair's earlier key, so that a window's id stands for one key at a time.
  X11ReleaseHotKey(hwnd, id);
  // '0'-'9' and 'A'-'Z' are their own key symbols.
  const KeyCode code = XKeysymToKeycode(x, virtualKey);
  // No key of the current keyboard layout gives this symbol.
  if (!code) return false;
  const HotKey hot{hwnd, id, modifiers, virtualKey, code, XModifiers(modifiers)};
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned variant : kLockVariants)
    XGrabKey(x, code, hot.mask | variant, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
  // XGrabKey has no reply; without the sync a refusal could arrive after the trap is popped.
  XSync(x, False);
  // BadAccess: another client holds one of the variants.
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some variants may have been granted, so all are given back and no half-held key remains.
    gdk_x11_display_error_trap_push(display);
    Ungrab(x, hot);
    gdk_x11_display_error_trap_pop_ignored(display);
    return false;
  }
  if (!g_filterAdded) {
    // A null window makes the filter see events of all windows. It is added once and stays,
    // finding nothing while the map is empty.
    gdk_window_add_filter(nullptr, OnRootKey, nullptr);
    g_filterAdded = true;
  }
  g_hotKeys[{hwnd, id}] = hot;
  return true;
}

void X11ReleaseHotKey(HWND hwnd, int id) {
  auto it = g_hotKeys.find({hwnd, id});
  if (it == g_hotKeys.end()) return;
  if (Display* x = XDisplay()) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    Ungrab(x, it->second);
    XSync(x, False);  // another client may take the key at once
    gdk_x11_display_error_trap_pop_ignored(display);
  }
  g_hotKeys.erase(it);
}

}  // namespace kitui

void kitui::X11ReleaseHotKeysOf(HWND hwnd) {
  // The ids are gathered first because X11ReleaseHotKey erases from the map being walked.
  std::vector<int> ids;
  for (const auto& [key, hot] : g_hotKeys)
    if (hot.hwnd == hwnd) ids.push_back(hot.id);
  for (int id : ids) X11ReleaseHotKey(hwnd, id);
}
