#pragma once
// The GTK backend's input grabs: a window's pointer capture, and the screen overlay's hold on the
// pointer and the keyboard while it is shown. Internal to kit/ui; interface thread only.
#include <gtk/gtk.h>

#include "kit/ui/types.h"

namespace kitui {

class InputGrabs {
 public:
  ~InputGrabs();
  // A real pointer grab, as the capture of the desktop the programs were drawn for: every pointer
  // event goes to the window, also outside it and with no button held. Nothing while an overlay
  // holds the input (every pointer event comes to it already).
  void SetCapture(GdkWindow* window);
  void ReleaseCapture();
  // The pointer and the keyboard go to the overlay, whatever had the focus, until it hides
  // (events over the program's own windows, such as the overlay's tool bar, still reach them).
  // The key that started the capture may still hold the keyboard for a moment: the grab is tried
  // again from the main loop for a while, and given up with a message.
  void GrabOverlay(HWND hwnd, GdkWindow* window);
  void UngrabOverlay();
  // The overlay that holds (or is taking) the input; null when none.
  HWND Overlay() const { return m_overlay; }

 private:
  bool TryOverlayGrab();
  static gboolean RetryOverlayGrab(gpointer self);

  static constexpr int kGrabAttempts = 50;
  static constexpr guint kGrabRetryMilliseconds = 10;

  GdkSeat* m_seat = nullptr;  // the seat grabbed, by either kind of grab
  HWND m_overlay = nullptr;
  GdkWindow* m_overlayWindow = nullptr;
  guint m_retry = 0;  // the main loop's source trying the overlay grab again
  int m_attempts = 0;
};

}  // namespace kitui
