#pragma once
// The full-screen capture: the capture area (every monitor on X11) frozen in a picture, covered by an overlay that
// shows it dimmed, where the user draws, moves and resizes a selection (with a live size label)
// and confirms it with the tool bar or a double click; the selected region is written as a JPEG
// file. Escape or the tool bar's cancel button ends it with nothing written.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "client/capture/screen_shot_tool_wnd.h"
#include "client/capture/x_rect_tracker.h"
#include "client/imaging/selection_gesture.h"
#include "kit/ui/monitors.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/ui.h"

class CScreenShotWnd : public CWindowWnd {
 public:
  // The region goes to outputPath.
  explicit CScreenShotWnd(std::wstring outputPath);
  ~CScreenShotWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"ScreenShotWndClass"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void PaintWindow(cairo_t* cr, const RECT& rcPaint) override;

  // Runs one capture modally on the interface thread; true when a region was written.
  bool RunCapture();
  // Why the capture could not start (no picture of the screen); empty otherwise.
  const std::string& Failure() const { return m_failure; }

  RECT Selection() const { return NormalizedRect(m_tracker.rect); }
  HWND ToolBar() const { return m_toolBar ? m_toolBar->GetHWND() : nullptr; }
  // The size label's box in the window, empty while it is not shown.
  RECT SizeLabelRect() const;

 private:
  void Finish();
  void Cancel();
  void PlaceToolBar();
  void Refresh();
  void SetCursorAt(POINT pt);
  void PaintSizeLabel(cairo_t* cr) const;

  std::wstring m_outputPath;
  ScreenSnapshot m_snapshot;
  MonitorInfo m_monitor;  // the capture area
  std::vector<DesktopMonitor> m_monitors;
  int m_width = 0;
  int m_height = 0;
  CXRectTracker m_tracker;
  SelectionGesture m_gesture{m_tracker};
  std::unique_ptr<ScreenShotToolWnd> m_toolBar;
  bool m_captured = false;
  std::string m_failure;
};
