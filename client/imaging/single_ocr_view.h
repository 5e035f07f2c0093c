#pragma once
// The picture view of the single-picture and screen-capture pages. In move mode the picture is
// dragged with the mouse and zoomed by the page's buttons and the wheel; in cut mode the view
// freezes what it shows, dims what lies outside the selection drawn with the rectangle tracker,
// and saves the selected part as a JPEG file for recognition.
#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "client/imaging/picture_canvas.h"
#include "client/imaging/selection_gesture.h"
#include "client/imaging/view_rect_tracker.h"
#include "kit/ui/ui.h"

class SingleOCRView : public WindowImplBase {
 public:
  SingleOCRView();
  // Lets a waiting animation go before the canvas stops it.
  ~SingleOCRView() override;

  const wchar_t* GetWindowClassName() const override { return L"SingleOCRView"; }
  std::wstring GetSkinFile() override { return L"SingleOCRView.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void PaintWindow(cairo_t* cr, const RECT& rcPaint) override;

  // Loads the picture into the canvas, then shows and redraws the view; false (and an empty
  // canvas) when it did not load.
  bool LoadPicture(const std::wstring& path);
  // The same with a picture decoded already (DecodeForView).
  bool SetPicture(ViewPicture picture);
  // Places the picture (centred until it has been moved) and draws the view again.
  void Redraw();
  void SetMoveMode();
  // Freezes what the view shows and starts a fresh selection.
  void SetCutMode();
  void ClearSelection();
  // In cut mode writes the selected part of what the view showed as a JPEG file; with no
  // selection, all of it. False in move mode or when nothing could be written.
  bool SaveSelection(const std::wstring& path);

  bool IsMoveMode() const { return m_moveMode; }
  PictureCanvas& Canvas() { return m_canvas; }
  // The selection in view coordinates, normalised.
  RECT Selection() const { return NormalizedRect(m_tracker.rect); }

 private:
  struct SurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
  };

  // On the animation thread: asks the interface thread to draw and waits until it has.
  void RequestFrame();
  void FrameShown();
  void PaintOverlay(cairo_t* cr) const;
  void Refresh();

  // Frame hand-over with the animation thread; declared before the canvas, which outlives none of it.
  std::mutex m_frameLock;
  std::condition_variable m_frameCond;
  std::uint64_t m_framesAsked = 0;
  std::uint64_t m_framesShown = 0;
  bool m_closing = false;
  std::atomic<HWND> m_frameTarget{nullptr};

  PictureCanvas m_canvas;
  CViewRectTracker m_tracker;
  SelectionGesture m_gesture{m_tracker};
  bool m_moveMode = true;
  bool m_overlayShown = false;
  bool m_capturedForDrag = false;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  std::unique_ptr<cairo_surface_t, SurfaceFree> m_snapshot;
};
