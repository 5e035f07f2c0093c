#pragma once
// Drawing a selection with the mouse, as the picture view's cut mode and the screen capture do:
// the first press takes the pending selection (the whole area), a drag from a press draws a new
// rubber band with the tracker, and a press on the selection moves or resizes it through the
// tracker's handles.
#include "client/imaging/view_rect_tracker.h"

class SelectionGesture {
 public:
  // The tracker receives the pointer positions of its drags here.
  explicit SelectionGesture(CViewRectTracker& tracker);

  // A fresh start: no button held, `pending` taken by the first press.
  void Reset(const RECT& pending);
  // The left button pressed at pt; true when the pending selection was taken (redraw).
  bool Press(HWND hwnd, POINT pt);
  // The pointer moved to pt; a drag far enough from the press draws a new rubber band.
  void Drag(HWND hwnd, POINT pt);
  void Release();

  bool ButtonDown() const { return m_buttonDown; }
  POINT CurrentPoint() const { return m_currentPoint; }

 private:
  CViewRectTracker& m_tracker;
  RECT m_pending{};
  POINT m_lastPoint{};
  POINT m_currentPoint{};
  bool m_buttonDown = false;
  bool m_allowNewSelection = false;
};
