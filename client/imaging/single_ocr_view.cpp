/*
 * Shows a picture in a window in two modes: moving, where the live canvas is drawn and dragged,
 * and cutting, where a frozen snapshot is drawn under a selection that can be saved as a JPEG.
 * HandleMessage sends mouse input to the canvas or to the selection gesture according to
 * m_moveMode. The canvas's animation runs on another thread and gets its frames through
 * RequestFrame, which posts a message and waits for FrameShown to paint; m_frameLock guards the
 * counters both use.
 */
#include "client/imaging/single_ocr_view.h"

#include <chrono>

#include "client/imaging/dim_outside.h"
#include "client/imaging/picture_prep.h"

namespace {

// The canvas's animation asks for a frame.
constexpr UINT UM_VIEW_FRAME = WM_USER + 0x101;
// An interface thread busy elsewhere must not stall the animation for good.
constexpr auto kFrameWait = std::chrono::milliseconds(250);
// The dimming outside the selection: black at 50 of 255.
constexpr double kDimAlpha = 50 / 255.0;

// The macros extract signed values, so a captured drag beyond the left edge gives a negative x:
// 0xFFFB reads as -5.
POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

SingleOCRView::SingleOCRView() : m_canvas([this] { RequestFrame(); }) {}

SingleOCRView::~SingleOCRView() {
  std::lock_guard<std::mutex> guard(m_frameLock);
  // Set before the members are destroyed: the canvas's destructor waits for its animation thread,
  // which may itself be waiting in RequestFrame for a frame that this thread is no longer free to
  // paint.
  m_closing = true;
  m_frameCond.notify_all();
}

void SingleOCRView::InitWindow() {
  m_tracker.Reset();
  RECT client;
  GetClientRect(m_hWnd, &client);
  m_clientWidth = client.Width();
  m_clientHeight = client.Height();
  m_canvas.SetViewSize(m_clientWidth, m_clientHeight);
  m_frameTarget = m_hWnd;
}

void SingleOCRView::RequestFrame() {
  std::unique_lock<std::mutex> lock(m_frameLock);
  if (m_closing) return;
  // Each request waits for its own number: the fifth returns once five frames are shown. A frame
  // painted while the lock is released for posting is not missed, since wait_for tests the
  // condition before it sleeps.
  const std::uint64_t ticket = ++m_framesAsked;
  lock.unlock();
  if (!PostMessage(m_frameTarget.load(), UM_VIEW_FRAME)) return;
  lock.lock();
  m_frameCond.wait_for(lock, kFrameWait, [&] { return m_closing || m_framesShown >= ticket; });
}

void SingleOCRView::FrameShown() {
  // Painting comes before counting, so the count does not run ahead of what was painted.
  Refresh();
  std::lock_guard<std::mutex> guard(m_frameLock);
  ++m_framesShown;
  m_frameCond.notify_all();
}

void SingleOCRView::Refresh() {
  InvalidateRect(m_hWnd, nullptr, false);
  UpdateWindow(m_hWnd);
}

LRESULT SingleOCRView::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (m_tracker.FilterMessage(uMsg, wParam, lParam)) return 0;
  switch (uMsg) {
    case UM_VIEW_FRAME:
      FrameShown();
      return 0;
    case WM_SIZE: {
      RECT client;
      GetClientRect(m_hWnd, &client);
      m_clientWidth = client.Width();
      m_clientHeight = client.Height();
      m_canvas.SetViewSize(m_clientWidth, m_clientHeight);
      break;
    }
    case WM_MOUSEMOVE: {
      const POINT pt = PointOf(lParam);
      if (m_moveMode) {
        if (m_canvas.State().dragging) SetWindowCursor(m_hWnd, CursorKind::Hand);
        m_canvas.DragTo(pt.x, pt.y);
      } else {
        if (Selection().IsEmpty() || !m_tracker.SetCursor(m_hWnd, pt)) SetWindowCursor(m_hWnd, CursorKind::Arrow);
        if (m_gesture.ButtonDown()) {
          m_gesture.Drag(m_hWnd, pt);
          Refresh();
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT pt = PointOf(lParam);
      if (!m_moveMode) {
        if (m_gesture.Press(m_hWnd, pt)) {
          m_overlayShown = true;
          Refresh();
        }
      } else if (m_canvas.BeginDrag(pt.x, pt.y)) {
        SetWindowCursor(m_hWnd, CursorKind::Hand);
        ::SetCapture(m_hWnd);
        m_capturedForDrag = true;
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (m_moveMode) {
        m_canvas.EndDrag();
        SetWindowCursor(m_hWnd, CursorKind::Arrow);
        if (m_capturedForDrag && GetCapture() == m_hWnd) ReleaseCapture();
        m_capturedForDrag = false;
      } else {
        m_gesture.Release();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      return 0;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void SingleOCRView::PaintWindow(cairo_t* cr, const RECT&) {
  if (m_moveMode || !m_snapshot) {
    m_canvas.DrawFrame(cr);
    return;
  }
  cairo_save(cr);
  cairo_set_source_surface(cr, m_snapshot.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  if (m_overlayShown) PaintOverlay(cr);
}

void SingleOCRView::PaintOverlay(cairo_t* cr) const {
  DimOutside(cr, Selection(), m_clientWidth, m_clientHeight, kDimAlpha);
  m_tracker.Draw(cr);
}

bool SingleOCRView::LoadPicture(const std::wstring& path) { return SetPicture(DecodeForView(path)); }

bool SingleOCRView::SetPicture(ViewPicture picture) {
  if (!m_canvas.SetPicture(std::move(picture))) return false;
  ::ShowWindow(m_hWnd, SW_SHOW);
  Redraw();
  return true;
}

void SingleOCRView::Redraw() {
  // Refresh alone draws the state as it stands; Place is what applies the target zoom and a new
  // picture's first fit.
  m_canvas.Place();
  Refresh();
}

void SingleOCRView::SetMoveMode() {
  m_moveMode = true;
  m_snapshot.reset();
  m_overlayShown = false;
  Redraw();
}

void SingleOCRView::SetCutMode() {
  m_moveMode = false;
  RECT client;
  GetClientRect(m_hWnd, &client);
  m_clientWidth = client.Width();
  m_clientHeight = client.Height();
  // Frozen exactly as shown: the picture at its place and zoom at this moment.
  m_snapshot.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_clientWidth, m_clientHeight));
  cairo_t* cr = cairo_create(m_snapshot.get());
  m_canvas.DrawFrame(cr);
  cairo_destroy(cr);
  cairo_surface_flush(m_snapshot.get());
  m_tracker.Reset();
  m_tracker.limitRect = client;
  // The whole view is pending, so the first press selects it and brings up the overlay.
  m_gesture.Reset(client);
  m_overlayShown = false;
  Refresh();
}

void SingleOCRView::ClearSelection() {
  // With nothing pending, no later press can start a band until SetCutMode arms the gesture again.
  m_gesture.Reset({});
  m_tracker.rect = {};
  Refresh();
}

bool SingleOCRView::SaveSelection(const std::wstring& path) {
  if (m_moveMode || !m_snapshot) return false;
  // In a view of 800 by 600, a selection from (-20,50) to (300,700) is cut to (0,50) and
  // (300,600); with nothing left, the whole view is saved. The pixels come from the snapshot, so
  // dimming and handles are not in the file.
  RECT region = IntersectRects(Selection(), {0, 0, m_clientWidth, m_clientHeight});
  if (region.IsEmpty()) region = {0, 0, m_clientWidth, m_clientHeight};
  return SaveBitmapRegionAsJpeg(m_snapshot.get(), {region.left, region.top, region.right, region.bottom}, path);
}
