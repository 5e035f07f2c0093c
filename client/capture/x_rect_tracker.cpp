/*
 * Notes a left-button release seen while a drag is tracked, then passes every message on to the
 * base tracker.
 */
#include "client/capture/x_rect_tracker.h"

void CXRectTracker::Reset() {
  CViewRectTracker::Reset();
  released = false;
}

bool CXRectTracker::FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP && IsTracking()) released = true;
  return CViewRectTracker::FilterMessage(msg, wParam, lParam);
}
