/*
 * Defines a GTK event box that reports its size request as both minimum and natural size, so the
 * child's wishes never reach the window's layout.
 */
#include "kit/web/sized_frame.h"

namespace {

struct SizedFrame {
  GtkEventBox parent;
};
struct SizedFrameClass {
  GtkEventBoxClass parent;
};

// Generates sized_frame_get_type and expects sized_frame_init and sized_frame_class_init under
// exactly these names.
G_DEFINE_TYPE(SizedFrame, sized_frame, GTK_TYPE_EVENT_BOX)

void PreferredWidth(GtkWidget* widget, gint* minimum, gint* natural) {
  gint width = 0;
  // GTK gives -1 for a request that was not set, which becomes 1 pixel below.
  gtk_widget_get_size_request(widget, &width, nullptr);
  *minimum = *natural = width > 0 ? width : 1;
}

void PreferredHeight(GtkWidget* widget, gint* minimum, gint* natural) {
  gint height = 0;
  gtk_widget_get_size_request(widget, nullptr, &height);
  *minimum = *natural = height > 0 ? height : 1;
}

void sized_frame_class_init(SizedFrameClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = PreferredWidth;
  widget->get_preferred_height = PreferredHeight;
}

void sized_frame_init(SizedFrame*) {}

}  // namespace

GtkWidget* NewSizedFrame(GtkWidget* child) {
  // Without a visible window the box only holds the child and paints no background of its own.
  GtkWidget* frame = GTK_WIDGET(g_object_new(sized_frame_get_type(), "visible-window", FALSE, nullptr));
  gtk_container_add(GTK_CONTAINER(frame), child);
  return frame;
}
