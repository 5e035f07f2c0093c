#pragma once
// The capture window's rectangle tracker: the picture view's tracker, and it notes whether the
// last drag ended with the button released (the capture then shows its tool bar).
#include "client/imaging/view_rect_tracker.h"

class CXRectTracker : public CViewRectTracker {
 public:
  bool released = false;

  // Back to a new tracker, `released` cleared.
  void Reset();
  bool FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam);
};
