#pragma once
// The rubber-band rectangle of the picture view's cut mode: eight resize handles around a
// selection that the user draws, moves and resizes, held inside a limit rectangle and never
// smaller than its minimum size. Geometry, hit-testing and drawing work without a window; Track
// runs the modal drag on a window, fed by the window's mouse and key messages.
#include <cairo.h>

#include "kit/ui/backend.h"
#include "kit/ui/types.h"

enum TrackerHit { kHitNothing = -1, kHitTopLeft = 0, kHitTopRight, kHitBottomRight, kHitBottomLeft,
                  kHitTop, kHitRight, kHitBottom, kHitLeft, kHitMiddle };

class CViewRectTracker {
 public:
  CViewRectTracker();
  virtual ~CViewRectTracker() = default;

  RECT rect{};       // the selection, in the window's client coordinates; may be inverted
  RECT limitRect{};  // when any value is non-zero, tracking keeps the rectangle inside it
  POINT* pointSink = nullptr;

  // Back to the state of a new tracker (no selection, no limit).
  void Reset();

  int GetHandleSize(const RECT* of = nullptr) const;
  unsigned GetHandleMask() const;
  RECT GetHandleRect(int handle) const;
  int HitTest(POINT pt) const;
  // The cursor for the point over the selection; false where the caller keeps its own.
  bool CursorAt(POINT pt, CursorKind& cursor) const;
  // Sets the window's cursor for the point; false when the point is off the selection.
  bool SetCursor(HWND hwnd, POINT pt) const;
  void Draw(cairo_t* cr) const;

  // Drags the handle from start until the button is released, Escape or the right button
  // cancels, or the capture is lost. True when the rectangle changed. Nothing happens while any
  // window holds the mouse capture.
  bool Track(int handle, HWND hwnd, POINT start);
  // The window hands every message to the tracker first; true when the tracker consumed it.
  bool FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  bool IsTracking() const { return m_tracking; }

  // The steps of a drag, for Track and for driving the logic without a window.
  void BeginDrag(int handle, POINT start);
  // One pointer position; true when the window should be redrawn.
  bool DragTo(POINT pt, bool released);
  void CancelDrag();
  // Ends the drag; true when the rectangle differs from where it started.
  bool EndDrag();

 protected:
  virtual void AdjustRect(int handle, RECT& r) const;

 private:
  int NormalizeHit(int handle) const;
  void HoldInsideLimit(RECT& r) const;

  int m_handleSize;
  SIZE m_minSize;
  // The drag in progress.
  bool m_tracking = false;
  HWND m_trackWnd = nullptr;
  int m_handle = kHitNothing;
  RECT m_startRect{};
  int m_startWidth = 0, m_startHeight = 0;
  int m_offsetX = 0, m_offsetY = 0;
  bool m_moved = false;
};

RECT NormalizedRect(const RECT& r);
