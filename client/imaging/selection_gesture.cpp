/*
 * Turns presses and moves of the left button into calls on the rectangle tracker. Reset arms one
 * pending selection; the Press that takes it is the one whose Drag may start a new band, until
 * Release.
 */
#include "client/imaging/selection_gesture.h"

#include <cstdlib>

SelectionGesture::SelectionGesture(CViewRectTracker& tracker) : m_tracker(tracker) {
  m_tracker.pointSink = &m_currentPoint;
}

void SelectionGesture::Reset(const RECT& pending) {
  m_pending = pending;
  m_buttonDown = false;
  m_allowNewSelection = false;
}

bool SelectionGesture::Press(HWND hwnd, POINT pt) {
  m_lastPoint = pt;
  if (!NormalizedRect(m_tracker.rect).IsEmpty()) {
    const int hit = m_tracker.HitTest(pt);
    if (hit != kHitNothing) m_tracker.Track(hit, hwnd, pt);
  }
  bool tookPending = false;
  if (!m_pending.IsEmpty()) {
    m_tracker.rect = m_pending;
    m_allowNewSelection = true;
    m_pending = {};
    tookPending = true;
  }
  m_buttonDown = true;
  return tookPending;
}

void SelectionGesture::Drag(HWND hwnd, POINT pt) {
  // After a press at (10,10), a move to (11,11) starts nothing, while one to (12,10) starts a band
  // with its first corner at (10,10).
  if ((std::abs(pt.x - m_lastPoint.x) > 1 || std::abs(pt.y - m_lastPoint.y) > 1) && m_buttonDown &&
      m_allowNewSelection) {
    m_tracker.rect = {m_lastPoint.x, m_lastPoint.y, m_lastPoint.x, m_lastPoint.y};
    m_allowNewSelection = false;
    m_tracker.Track(kHitBottomRight, hwnd, m_lastPoint);
  }
  m_lastPoint = m_currentPoint = pt;
}

void SelectionGesture::Release() {
  m_buttonDown = false;
  m_allowNewSelection = false;
}
