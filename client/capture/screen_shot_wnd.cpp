/*
 * Freezes the screen in a snapshot, lets the user drag a selection over it and saves that part as
 * a JPEG. RunCapture takes the snapshot, creates the overlay and its tool bar, and runs modally
 * until Finish or Cancel destroys the window. Mouse messages go to the tracker first and then to
 * the gesture, after which the tool bar is placed and the window repainted from the tracker's
 * rectangle. The selection is kept in window coordinates, so it is shifted to find its monitor and
 * scaled to cut the picture. The outcome travels back through m_captured.
 */
#include "client/capture/screen_shot_wnd.h"

#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>

#include "client/capture/capture_messages.h"
#include "client/imaging/dim_outside.h"
#include "client/imaging/picture_prep.h"

namespace {

// Everything outside the selection: black at 80 of 255.
constexpr double kDimAlpha = 80 / 255.0;
// The size label: an 82 × 18 box of RGB(46, 52, 61) at half opacity, 2 px in from the
// selection's left edge, above the selection unless that leaves the screen.
constexpr int kLabelWidth = 82, kLabelHeight = 18, kLabelInset = 2, kLabelAbove = 20, kLabelRoomAbove = 21;
constexpr double kLabelRed = 46 / 255.0, kLabelGreen = 52 / 255.0, kLabelBlue = 61 / 255.0, kLabelAlpha = 128 / 255.0;
// The tool bar: 84 × 24, right-aligned 2 px inside the selection, 10 px under it, never closer
// than 34 px to the bottom of the selection's monitor.
constexpr int kToolWidth = 84, kToolHeight = 24, kToolRight = 86, kToolGap = 10, kToolBottomRoom = 34;

POINT PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

CScreenShotWnd::CScreenShotWnd(std::wstring outputPath) : m_outputPath(std::move(outputPath)) {}

CScreenShotWnd::~CScreenShotWnd() {
  // The tool bar holds this window's handle, so it goes before the window does.
  m_toolBar.reset();
  DetachAndDestroy();
}

bool CScreenShotWnd::RunCapture() {
  m_monitor = CaptureArea();
  m_monitors = DesktopMonitors();
  // Taken before the overlay is created, so that the overlay itself is not in the picture.
  m_snapshot = TakeScreenSnapshot();
  if (!m_snapshot.picture) {
    m_failure = m_snapshot.error;
    return false;
  }
  m_width = m_monitor.rect.Width();
  m_height = m_monitor.rect.Height();
  if (!Create(nullptr, L"ScreenShotWnd", WS_POPUP, WS_EX_SCREENOVERLAY | WS_EX_TOOLWINDOW, m_monitor.rect.left,
              m_monitor.rect.top, m_width, m_height))
    return false;
  // Window coordinates start at 0,0 wherever the captured area lies on the desktop.
  const RECT screen{0, 0, m_width, m_height};
  m_tracker.Reset();
  m_tracker.limitRect = screen;
  m_gesture.Reset(screen);
  m_toolBar = std::make_unique<ScreenShotToolWnd>(m_hWnd);
  // Created hidden; PlaceToolBar shows it once there is a released selection.
  m_toolBar->Create(m_hWnd, L"ScreenShotToolWnd", UI_WNDSTYLE_FRAME & ~WS_VISIBLE, WS_EX_SCREENOVERLAY | WS_EX_TOOLWINDOW);
  SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowModal();
  m_toolBar.reset();
  // The picture can go now, as Finish has already saved from it by the time the modal loop ends.
  m_snapshot = {};
  return m_captured;
}

LRESULT CScreenShotWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // A message the tracker consumes does not reach the switch below.
  if (m_tracker.FilterMessage(uMsg, wParam, lParam)) return 0;
  switch (uMsg) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) Cancel();
      return 0;
    case UM_CAPTURE_CANCEL:
      Cancel();
      return 0;
    case WM_MOUSEMOVE: {
      const POINT pt = PointOf(lParam);
      SetCursorAt(pt);
      // The tool bar and the repaint both depend on the selection, so they come after the drag.
      m_gesture.Drag(m_hWnd, pt);
      PlaceToolBar();
      Refresh();
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (m_gesture.Press(m_hWnd, PointOf(lParam))) Refresh();
      PlaceToolBar();
      return 0;
    case WM_LBUTTONUP:
      m_gesture.Release();
      return 0;
    // A double click finishes the capture just as the tool bar's button does.
    case WM_LBUTTONDBLCLK:
    case UM_CAPTURE_FINISH:
      Finish();
      return 0;
    default:
      return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
}

void CScreenShotWnd::SetCursorAt(POINT pt) {
  // The arrow is used while nothing is selected, or when the tracker sets no cursor of its own for
  // this point.
  if (Selection().IsEmpty() || !m_tracker.SetCursor(m_hWnd, pt)) SetWindowCursor(m_hWnd, CursorKind::Arrow);
}

void CScreenShotWnd::Refresh() {
  // The dimming covers everything outside the selection, so a change to it can affect the whole
  // window.
  InvalidateRect(m_hWnd, nullptr, false);
  UpdateWindow(m_hWnd);
}

void CScreenShotWnd::Finish() {
  const RECT& r = m_tracker.rect;
  // With right or bottom at 0 nothing is saved, yet the window still closes.
  if (r.right != 0 && r.bottom != 0) {
    // Clipped to the window, then multiplied by the snapshot's pixels per unit: at scale 2, {10,
    // 20, 110, 70} is cut from the picture as {20, 40, 220, 140}.
    const RECT sel = IntersectRects(Selection(), {0, 0, m_width, m_height});
    const int s = m_snapshot.scale;
    // A region that could not be written is no capture: the page must not show an older file.
    m_captured = !sel.IsEmpty() && SaveBitmapRegionAsJpeg(m_snapshot.picture.get(),
                                                          {sel.left * s, sel.top * s, sel.right * s, sel.bottom * s},
                                                          m_outputPath);
  }
  DestroyWindow(m_hWnd);
}

void CScreenShotWnd::Cancel() {
  m_captured = false;
  DestroyWindow(m_hWnd);
}

void CScreenShotWnd::PlaceToolBar() {
  // While the tracker is not released the tool bar stays as it is; the window check covers a bar
  // that has already been destroyed.
  if (!m_tracker.released || !m_toolBar || !IsWindow(*m_toolBar)) return;
  const RECT sel = Selection();
  const RECT& area = m_monitor.rect;
  // Monitor rectangles are in desktop coordinates, so the selection is shifted by the area's
  // origin for the lookup, and the monitor's bottom is shifted back afterwards.
  const RECT onScreen{sel.left + area.left, sel.top + area.top, sel.right + area.left, sel.bottom + area.top};
  const int bottom = MonitorOf(m_monitors, onScreen, std::nullopt).rect.bottom - area.top;
  // For a selection ending at 500, 400 on a monitor whose bottom is 1080, the bar goes to x 414
  // and y 410. With the selection's bottom at 1060, y would be 1070, so the limit of 1046 applies
  // and the bar lies over the selection.
  POINT at{sel.right - kToolRight, std::min(bottom - kToolBottomRoom, sel.bottom + kToolGap)};
  ClientToScreen(m_hWnd, &at);
  SetWindowPos(*m_toolBar, HWND_TOPMOST, at.x, at.y, kToolWidth, kToolHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Empty unless the button is held, which PaintSizeLabel takes as nothing to draw.
RECT CScreenShotWnd::SizeLabelRect() const {
  if (!m_gesture.ButtonDown()) return {};
  const RECT& r = m_tracker.rect;
  const int x = r.left + kLabelInset;
  // A selection top of 100 puts the label at y 80, ending 2 px above the edge; a top of 15 leaves
  // too little room, so it goes inside at 17.
  const int y = r.top >= kLabelRoomAbove ? r.top - kLabelAbove : r.top + kLabelInset;
  return {x, y, x + kLabelWidth, y + kLabelHeight};
}

void CScreenShotWnd::PaintWindow(cairo_t* cr, const RECT&) {
  cairo_save(cr);
  cairo_set_source_surface(cr, m_snapshot.picture.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
  cairo_paint(cr);
  cairo_restore(cr);
  // Painted in layers: the dimming must follow the snapshot, and the tracker's frame and the label
  // come last so they are not darkened.
  DimOutside(cr, Selection(), m_width, m_height, kDimAlpha);
  m_tracker.Draw(cr);
  PaintSizeLabel(cr);
}

void CScreenShotWnd::PaintSizeLabel(cairo_t* cr) const {
  const RECT box = SizeLabelRect();
  if (box.IsEmpty()) return;
  const RECT& r = m_tracker.rect;
  char text[32];
  // std::abs keeps the numbers positive when the rectangle's edges are reversed: left 300 and
  // right 120 show 180.
  std::snprintf(text, sizeof text, "%d x %d", std::abs(r.right - r.left), std::abs(r.bottom - r.top));
  cairo_save(cr);
  cairo_set_source_rgba(cr, kLabelRed, kLabelGreen, kLabelBlue, kLabelAlpha);
  cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  cairo_fill(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  // 10 points at the desktop's 96 pixels per inch.
  pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
  PangoFontDescription* font = pango_font_description_from_string("Microsoft YaHei, Noto Sans CJK SC 10");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, box.left, box.top);
  pango_cairo_show_layout(cr, layout);
  // The layout keeps its own copy of the font description, so both objects are released here.
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_restore(cr);
}
