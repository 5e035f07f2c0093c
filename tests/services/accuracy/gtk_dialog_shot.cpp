/*
 * Builds a dialog, shows it and copies its window's pixels into a PNG. No gtk_main runs, so events
 * are handled only when Pump is called, and the capture waits until the draw signal has set a
 * flag.
 */
#include "tests/services/accuracy/gtk_dialog_shot.h"

#include <gtk/gtk.h>

namespace {

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration();
}

gboolean Drawn(GtkWidget*, cairo_t*, gpointer drawn) {
  *static_cast<bool*>(drawn) = true;
  // FALSE lets GTK go on to paint the dialog; TRUE would end the signal here.
  return FALSE;
}

}  // namespace

std::string GtkDialogShot(const std::vector<std::string>& message,
                          const std::vector<std::string>& buttons) {
  if (!gtk_init_check(nullptr, nullptr)) return {};
  GtkWidget* dialog = gtk_dialog_new();
  std::string text;
  for (const std::string& line : message) text += (text.empty() ? "" : "\n") + line;
  GtkWidget* label = gtk_label_new(text.c_str());
  g_object_set(label, "margin", 18, nullptr);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), label);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<int>(i));
  }
  // The handler writes through this local's address, so the dialog has to be destroyed before the
  // function returns.
  bool drawn = false;
  g_signal_connect(dialog, "draw", G_CALLBACK(Drawn), &drawn);
  gtk_widget_show_all(dialog);
  // Waits at most 500 rounds of 10 ms, about five seconds, for the first draw.
  for (int i = 0; i < 500 && !drawn; ++i) {
    Pump();
    g_usleep(10'000);
  }
  Pump();
  // Makes the X server finish the drawing requests before the pixels are read back.
  gdk_display_sync(gdk_display_get_default());
  std::string png;
  GdkWindow* window = gtk_widget_get_window(dialog);
  GdkPixbuf* shot = drawn && window ? gdk_pixbuf_get_from_window(
                                          window, 0, 0, gdk_window_get_width(window),
                                          gdk_window_get_height(window))
                                    : nullptr;
  if (shot) {
    gchar* bytes = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(shot, &bytes, &size, "png", nullptr, nullptr)) {
      png.assign(bytes, size);
      g_free(bytes);
    }
    g_object_unref(shot);
  }
  gtk_widget_destroy(dialog);
  Pump();
  return png;
}
