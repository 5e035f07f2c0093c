#pragma once
// The real GTK widgets standing in for edit controls: an entry, or a text view in a scrolled
// window for a multi-line edit, placed at the control's rectangle in its window's fixed and kept
// in step with the control. Internal to kit/ui; interface thread only.
#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "kit/ui/types.h"

class CControlUI;
class CEditUI;

namespace kitui {

class NativeEdits {
 public:
  // Makes or updates the widget of an edit control of window hwnd; other controls are ignored.
  void Sync(HWND hwnd, CControlUI* control);
  // The control goes, and its widget with it.
  void Remove(CControlUI* control);
  // The window goes: its widgets go with its GTK tree.
  void ForgetWindow(HWND hwnd);
  // The window's scale changed: its widgets are placed and sized anew.
  void Rescale(HWND hwnd);

 private:
  struct CssUnref {
    void operator()(GtkCssProvider* css) const { g_object_unref(css); }
  };
  struct EditWidget {
    HWND hwnd;
    GtkWidget* outer;  // what sits in the fixed (the entry, or the scrolled window)
    GtkWidget* inner;  // GtkEntry or GtkTextView
    std::unique_ptr<GtkCssProvider, CssUnref> css;
    bool updating = false;
  };
  // Whom a widget's "changed" signal tells.
  struct SignalTarget {
    NativeEdits* edits;
    CEditUI* edit;
  };

  EditWidget Make(HWND hwnd, GtkWidget* fixed, CEditUI* edit);
  static void Style(EditWidget& w, CEditUI* edit, double scale);
  void ConnectChanged(gpointer instance, GCallback handler, CEditUI* edit);
  static void OnEntryChanged(GtkEditable* editable, gpointer data);
  static void OnBufferChanged(GtkTextBuffer* buffer, gpointer data);

  std::map<CControlUI*, EditWidget> m_edits;
};

}  // namespace kitui
