/*
 * Keeps the selection rectangle of the cut mode, finds which part of it the pointer is on, and
 * changes it during a drag. A drag runs BeginDrag, then DragTo for each pointer position, then
 * EndDrag, with CancelDrag before EndDrag when the user gives up. Handles are numbered by the
 * edges of rect they move, and rect may be inverted, so drawing and hit-testing go through
 * NormalizedRect and NormalizeHit to find where a handle appears on the screen.
 */
#include "client/imaging/view_rect_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "kit/ui/window.h"

namespace {

// The in-place border width the desktop gives handles.
constexpr int kHandleSize = 4;

constexpr double kFrameRed = 46 / 255.0, kFrameGreen = 114 / 255.0, kFrameBlue = 228 / 255.0;

// Indexed by TrackerHit, corners first. mirrorX and mirrorY name the handle that appears in this
// one's place when the width or the height is negative.
struct HandleInfo {
  CursorKind cursor;
  int mirrorX, mirrorY;
};
constexpr HandleInfo kHandles[8] = {
    {CursorKind::SizeNWSE, 1, 3}, {CursorKind::SizeNESW, 0, 2}, {CursorKind::SizeNWSE, 3, 1},
    {CursorKind::SizeNESW, 2, 0}, {CursorKind::SizeNS, 4, 6},   {CursorKind::SizeWE, 7, 5},
    {CursorKind::SizeNS, 6, 4},   {CursorKind::SizeWE, 5, 7}};

RECT Inflate(RECT r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Right and bottom are excluded: a rectangle from 10 to 20 holds 10 but not 20.
bool Holds(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Which edges a handle moves: -1 none, else 0 left / 1 right (x) and 0 top / 1 bottom (y).
void MovedEdges(int handle, int& xEdge, int& yEdge) {
  // Entry 8, the middle, counts as left and top; DragTo then rebuilds right and bottom from the
  // starting size. The handle must be 0 to 8.
  static constexpr int kX[9] = {0, 1, 1, 0, -1, 1, -1, 0, 0};
  static constexpr int kY[9] = {0, 0, 1, 1, 0, -1, 1, -1, 0};
  xEdge = kX[handle];
  yEdge = kY[handle];
}

// Returns a reference so that callers can write the edge. An edge of -1 would pick the right one,
// so they test for it first.
int& XEdge(RECT& r, int edge) { return edge == 0 ? r.left : r.right; }

// Puts the edge on the limit and moves the opposite edge as far, so the size stays.
void ShiftEdgeTo(int& edge, int& opposite, int limit) {
  // Needs the old edge, so it comes before the assignment: edge 110, opposite 60 and limit 100
  // give 50 and 100.
  opposite += limit - edge;
  edge = limit;
}
int& YEdge(RECT& r, int edge) { return edge == 0 ? r.top : r.bottom; }

}  // namespace

RECT NormalizedRect(const RECT& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

CViewRectTracker::CViewRectTracker() : m_handleSize(kHandleSize), m_minSize{2 * kHandleSize, 2 * kHandleSize} {}

void CViewRectTracker::Reset() {
  rect = {};
  limitRect = {};
}

int CViewRectTracker::GetHandleSize(const RECT* of) const {
  const RECT& r = of ? *of : rect;
  const int d = std::min(std::abs(r.Width()), std::abs(r.Height()));
  // Small selections get smaller handles: 6 pixels across gives 3, while 8 or more gives the full
  // 4.
  return d < 2 * m_handleSize ? d / 2 : m_handleSize;
}

unsigned CViewRectTracker::GetHandleMask() const {
  // Corners are bits 0 to 3. Top and bottom (0x50) join from a width of 17 pixels, right and left
  // (0xA0) from a height of 17, so the side handles keep clear of the corners.
  unsigned mask = 0x0F;
  if (std::abs(rect.Width()) - 3 * m_handleSize > 4) mask |= 0x50;
  if (std::abs(rect.Height()) - 3 * m_handleSize > 4) mask |= 0xA0;
  return mask;
}

int CViewRectTracker::NormalizeHit(int handle) const {
  if (handle < 0 || handle >= kHitMiddle) return handle;
  // With both sides negative the two steps chain: top left becomes top right, then bottom right.
  if (rect.Width() < 0) handle = kHandles[handle].mirrorX;
  if (rect.Height() < 0) handle = kHandles[handle].mirrorY;
  return handle;
}

RECT CViewRectTracker::GetHandleRect(int handle) const {
  const int s = GetHandleSize();
  // Handles lie just outside the selection: for 10,10 to 110,60 and size 4, the bottom right one
  // covers 110,60 to 114,64.
  const RECT r = Inflate(NormalizedRect(rect), s);  // 1 for the frame, s - 1 for the handles
  const int w = r.Width(), h = r.Height();
  int left = r.left, top = r.top;
  switch (NormalizeHit(handle)) {
    case kHitTopLeft: break;
    case kHitTopRight: left = r.right - s; break;
    case kHitBottomRight: left = r.right - s; top = r.bottom - s; break;
    case kHitBottomLeft: top = r.bottom - s; break;
    case kHitTop: left = r.left + (w - s) / 2; break;
    case kHitRight: left = r.right - s; top = r.top + (h - s) / 2; break;
    case kHitBottom: left = r.left + (w - s) / 2; top = r.bottom - s; break;
    case kHitLeft: top = r.top + (h - s) / 2; break;
    default: return {};
  }
  return {left, top, left + s, top + s};
}

int CViewRectTracker::HitTest(POINT pt) const {
  const RECT normal = NormalizedRect(rect);
  if (!Holds(Inflate(normal, GetHandleSize()), pt)) return kHitNothing;
  const unsigned mask = GetHandleMask();
  // Handles come before the middle because they overlap the one-pixel frame, which would otherwise
  // count as a move.
  for (int i = 0; i < 8; ++i)
    if ((mask & (1u << i)) && Holds(GetHandleRect(i), pt)) return i;
  return Holds(Inflate(normal, 1), pt) ? kHitMiddle : kHitNothing;
}

bool CViewRectTracker::CursorAt(POINT pt, CursorKind& cursor) const {
  const int hit = HitTest(pt);
  if (hit == kHitNothing) return false;
  cursor = hit == kHitMiddle ? CursorKind::SizeAll : kHandles[NormalizeHit(hit)].cursor;
  return true;
}

bool CViewRectTracker::SetCursor(HWND hwnd, POINT pt) const {
  CursorKind cursor;
  if (!CursorAt(pt, cursor)) return false;
  SetWindowCursor(hwnd, cursor);
  return true;
}

void CViewRectTracker::Draw(cairo_t* cr) const {
  const RECT frame = Inflate(NormalizedRect(rect), 1);
  cairo_save(cr);
  cairo_set_source_rgb(cr, kFrameRed, kFrameGreen, kFrameBlue);
  cairo_set_line_width(cr, 1);
  // The half-pixel shift centres the line on whole pixels, so it is drawn one pixel wide and
  // sharp.
  cairo_rectangle(cr, frame.left + 0.5, frame.top + 0.5, frame.Width() - 1, frame.Height() - 1);
  cairo_stroke(cr);
  const unsigned mask = GetHandleMask();
  for (int i = 0; i < 8; ++i) {
    if (!(mask & (1u << i))) continue;
    const RECT h = GetHandleRect(i);
    cairo_rectangle(cr, h.left, h.top, h.Width(), h.Height());
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void CViewRectTracker::AdjustRect(int handle, RECT& r) const {
  // The middle must leave here: MovedEdges reports left and top for it, and a move must not
  // resize.
  if (handle == kHitMiddle || handle < 0) return;
  int xEdge, yEdge;
  MovedEdges(handle, xEdge, yEdge);
  const int width = r.Width(), height = r.Height();
  if (xEdge >= 0 && std::abs(width) < m_minSize.cx) {
    // The sign keeps an inverted rectangle inverted: left 100 and right 97 become 100 and 92 when
    // the right edge is dragged.
    const int sign = width < 0 ? -1 : 1;
    if (xEdge == 1) r.right = r.left + sign * m_minSize.cx;
    else r.left = r.right - sign * m_minSize.cx;
  }
  if (yEdge >= 0 && std::abs(height) < m_minSize.cy) {
    const int sign = height < 0 ? -1 : 1;
    if (yEdge == 1) r.bottom = r.top + sign * m_minSize.cy;
    else r.top = r.bottom - sign * m_minSize.cy;
  }
}

void CViewRectTracker::HoldInsideLimit(RECT& r) const {
  const RECT& l = limitRect;
  // With a right limit of 500, a rectangle from 450 to 520 becomes 430 to 500.
  if (r.right >= l.right) ShiftEdgeTo(r.right, r.left, l.right);
  if (l.top >= r.top) ShiftEdgeTo(r.top, r.bottom, l.top);
  if (l.left >= r.left) ShiftEdgeTo(r.left, r.right, l.left);
  if (r.bottom >= l.bottom) ShiftEdgeTo(r.bottom, r.top, l.bottom);
}

void CViewRectTracker::BeginDrag(int handle, POINT start) {
  m_handle = handle;
  m_startRect = rect;
  m_startWidth = std::abs(rect.Width());
  m_startHeight = std::abs(rect.Height());
  m_moved = false;
  int xEdge, yEdge;
  MovedEdges(handle, xEdge, yEdge);
  // The distance from pointer to edge is kept so the edge does not jump: pressed at 203 on an edge
  // at 200, a move to 213 puts it at 210.
  m_offsetX = start.x - (xEdge >= 0 ? XEdge(rect, xEdge) : (rect.left + rect.right) / 2);
  m_offsetY = start.y - (yEdge >= 0 ? YEdge(rect, yEdge) : (rect.top + rect.bottom) / 2);
}

bool CViewRectTracker::DragTo(POINT pt, bool released) {
  if (pointSink) *pointSink = pt;
  const RECT before = rect;
  int xEdge, yEdge;
  MovedEdges(m_handle, xEdge, yEdge);
  if (xEdge >= 0) XEdge(rect, xEdge) = pt.x - m_offsetX;
  if (yEdge >= 0) YEdge(rect, yEdge) = pt.y - m_offsetY;
  if (m_handle == kHitMiddle) {
    rect.right = rect.left + m_startWidth;
    rect.bottom = rect.top + m_startHeight;
  }
  AdjustRect(m_handle, rect);
  // A release is held inside the limit and redrawn even when the rectangle did not change, but
  // does not count as movement.
  if (!(rect == before) || released) {
    if (limitRect.left || limitRect.top || limitRect.right || limitRect.bottom) HoldInsideLimit(rect);
    if (!released) m_moved = true;
    return true;
  }
  return false;
}

void CViewRectTracker::CancelDrag() { rect = m_startRect; }

bool CViewRectTracker::EndDrag() {
  // A press and release with no effective move in between leaves the selection as it was.
  if (!m_moved) rect = m_startRect;
  return !(rect == m_startRect);
}
