/*
 * Asks the desktop portal for a picture of the screen and cuts one monitor's part out of it.
 * CallPortal makes the request and hands back the answer; a failure at any later step returns
 * early with a reason in the snapshot's error and no picture. On success the answer's URI becomes
 * a local path, the file is decoded into memory and removed, and MonitorPart paints the wanted
 * area onto a new surface.
 */
#include "kit/ui/portal_screenshot.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <glib/gstdio.h>

#include "kit/ui/portal_request.h"

namespace {

constexpr auto kPortalTimeout = std::chrono::seconds(30);

// The monitor's part of the picture; a picture smaller than the desktop is laid at the top left
// on white.
CairoSurfacePtr MonitorPart(GdkPixbuf* pixbuf, const MonitorInfo& monitor) {
  // The surface is sized in device pixels: a 1920x1080 monitor at scale 2 needs 3840x2160.
  const int s = monitor.scale;
  const int w = monitor.rect.Width() * s, h = monitor.rect.Height() * s;
  const int pw = gdk_pixbuf_get_width(pixbuf), ph = gdk_pixbuf_get_height(pixbuf);
  // The offset is used only if the scaled monitor lies wholly inside the picture. At scale 1, a
  // monitor from x 1920 to 3840 needs a picture at least 3840 wide, which is then shifted left by
  // 1920.
  const bool covers = monitor.rect.left >= 0 && monitor.rect.top >= 0 && monitor.rect.right * s <= pw &&
                      monitor.rect.bottom * s <= ph;
  CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_t* cr = cairo_create(picture.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  gdk_cairo_set_source_pixbuf(cr, pixbuf, covers ? -monitor.rect.left * s : 0, covers ? -monitor.rect.top * s : 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Set after painting, because the drawing above counts in device pixels; later drawing from the
  // surface sees logical units.
  cairo_surface_set_device_scale(picture.get(), s, s);
  return picture;
}

}  // namespace

ScreenSnapshot PortalScreenSnapshot(const MonitorInfo& monitor) {
  ScreenSnapshot snapshot;
  snapshot.scale = monitor.scale;
  const PortalAnswer answer = CallPortal(
      "org.freedesktop.portal.Screenshot", "Screenshot",
      [](const std::string& token) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(FALSE));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(FALSE));
        return g_variant_new("(sa{sv})", "", &options);
      },
      kPortalTimeout);
  if (!answer.answered) {
    snapshot.error = answer.error;
    return snapshot;
  }
  if (answer.response != 0) {
    snapshot.error = answer.response == 1 ? "the screenshot was refused" : "the desktop portal could not take the screenshot";
    return snapshot;
  }
  const gchar* uri = nullptr;
  // "&s" borrows the string from the results, so the URI must be used while the answer is alive.
  if (!answer.results || !g_variant_lookup(answer.results, "uri", "&s", &uri)) {
    snapshot.error = "the desktop portal named no picture";
    return snapshot;
  }
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (!path) {
    snapshot.error = "the desktop portal's picture is no local file";
    return snapshot;
  }
  // The result is checked only after the unlink, so a file that does not decode is removed too.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, nullptr);
  // The picture was made for this capture alone.
  g_unlink(path);
  g_free(path);
  if (!pixbuf) {
    snapshot.error = "the desktop portal's picture does not decode";
    return snapshot;
  }
  snapshot.picture = MonitorPart(pixbuf, monitor);
  g_object_unref(pixbuf);
  return snapshot;
}
