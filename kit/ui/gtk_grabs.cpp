/*
 * Holds at most one GDK seat grab, either a window's pointer capture or a screen overlay's grab of
 * pointer and keyboard. The overlay wins: while it is set, capture calls do nothing. A refused
 * overlay grab is retried on a timer until it succeeds or the attempts run out.
 */
#include "kit/ui/gtk_grabs.h"

#include <cstdio>

namespace kitui {

InputGrabs::~InputGrabs() {
  // The timer holds a raw pointer to this object.
  if (m_retry) g_source_remove(m_retry);
}

void InputGrabs::SetCapture(GdkWindow* window) {
  if (m_overlay) return;
  ReleaseCapture();
  if (!window || !gdk_window_is_viewable(window)) return;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  // A copy that must be freed, or null outside event handling.
  GdkEvent* trigger = gtk_get_current_event();
  if (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, trigger, nullptr, nullptr) ==
      GDK_GRAB_SUCCESS)
    m_seat = seat;
  if (trigger) gdk_event_free(trigger);
}

void InputGrabs::ReleaseCapture() {
  if (m_overlay) return;  // the overlay keeps its grab until it hides
  if (m_seat) gdk_seat_ungrab(m_seat);
  m_seat = nullptr;
}

void InputGrabs::GrabOverlay(HWND hwnd, GdkWindow* window) {
  if (!window) return;
  // Must come before m_overlay is set, after which ReleaseCapture does nothing.
  ReleaseCapture();
  m_overlay = hwnd;
  m_overlayWindow = window;
  m_attempts = 0;
  if (!TryOverlayGrab()) m_retry = g_timeout_add(kGrabRetryMilliseconds, &InputGrabs::RetryOverlayGrab, this);
}

void InputGrabs::UngrabOverlay() {
  if (m_retry) g_source_remove(m_retry);
  m_retry = 0;
  m_overlay = nullptr;
  m_overlayWindow = nullptr;
  if (m_seat) gdk_seat_ungrab(m_seat);
  m_seat = nullptr;
}

bool InputGrabs::TryOverlayGrab() {
  // The immediate try counts too, so the timer makes at most kGrabAttempts - 1 more.
  ++m_attempts;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(m_overlayWindow));
  if (gdk_seat_grab(seat, m_overlayWindow, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr) !=
      GDK_GRAB_SUCCESS)
    return false;
  m_seat = seat;
  return true;
}

gboolean InputGrabs::RetryOverlayGrab(gpointer self) {
  auto* grabs = static_cast<InputGrabs*>(self);
  if (grabs->TryOverlayGrab()) {
    grabs->m_retry = 0;
    return G_SOURCE_REMOVE;
  }
  if (grabs->m_attempts < kGrabAttempts) return G_SOURCE_CONTINUE;
  std::fprintf(stderr, "kit/ui: the screen overlay could not take the keyboard and pointer\n");
  // Returning G_SOURCE_REMOVE ends the timer, so its id must be forgotten. Clearing the overlay
  // lets SetCapture work again.
  grabs->m_retry = 0;
  grabs->m_overlay = nullptr;
  grabs->m_overlayWindow = nullptr;
  return G_SOURCE_REMOVE;
}

}  // namespace kitui
