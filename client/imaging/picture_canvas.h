#pragma once
// The picture of a picture view: loading, placing, fitting, zooming with an animation, dragging,
// and drawing a frame with Cairo. All operations run on the interface thread except the zoom
// animation, which computes on a thread of its own and asks for each frame through the frame
// request; zoom values, offset and shown size are shared with it under the canvas's lock.
#include <cairo.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kit/image/scaled_decode.h"

// How the picture is drawn: plain pictures opaque, PNG and ICO pictures with their transparency.
enum PictureKind { kPicturePlain = 0, kPicturePng = 2, kPictureIco = 3 };

struct CanvasState {
  int pictureWidth = 0;
  int pictureHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  int grabX = 0;
  int grabY = 0;
  int viewWidth = 0;
  int viewHeight = 0;
  int shownWidth = 0;
  int shownHeight = 0;
  double targetZoom = 1.0;
  double currentZoom = 1.0;
  PictureKind kind = kPicturePlain;
  bool dragging = false;
  bool animating = false;
  bool fitted = false;  // sized to the view once, when first placed
};

struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// A picture decoded for showing: a copy no larger than a screen needs (the whole picture is read
// only for recognition), with the size of the picture itself.
struct ViewPicture {
  DecodeStatus status = DecodeStatus::kDamaged;
  SurfacePtr surface;
  int width = 0;
  int height = 0;
  PictureKind kind = kPicturePlain;
  bool animated = false;  // a GIF of several frames, shown by its first
  int pages = 1;          // a PDF's pages, of which one is shown
  bool encrypted = false;  // a PDF that opens only with a password (then not kOk)
};

// Decodes on any thread; of a PDF, the page numbered from 0.
ViewPicture DecodeForView(const std::wstring& path, int page = 0);

inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 10.0;

class PictureCanvas {
 public:
  // Asks for the current state to be drawn with DrawFrame. The animation calls it on its own
  // thread, one call per step, and runs at the speed the calls return; it must not wait for a
  // thread that is destroying the canvas.
  using FrameRequest = std::function<void()>;

  explicit PictureCanvas(FrameRequest requestFrame = {});
  // Stops a running animation and waits for its thread.
  ~PictureCanvas();
  PictureCanvas(const PictureCanvas&) = delete;
  PictureCanvas& operator=(const PictureCanvas&) = delete;

  // Replaces the picture; false leaves the canvas empty.
  bool Load(const std::wstring& path);
  bool SetPicture(ViewPicture picture);
  bool HasPicture() const;
  void SetViewSize(int width, int height);

  // Sizes the picture to the target zoom, centring it while it has not been placed. A new
  // picture is first fitted to the view: wholly visible, never enlarged beyond its own size.
  void Place();
  // Place, then draw.
  void Paint(cairo_t* cr);
  // Scales the picture to the view's width, centred vertically, and asks for a frame.
  void FitToWidth();
  // Moves the target zoom by delta × 0.06 / 160 within [0.05, 10] and animates toward it.
  void Zoom(int delta);
  // Starts a drag when the point lies on the drawn picture (edges included); the view then shows
  // the hand cursor and grabs the pointer.
  bool BeginDrag(int x, int y);
  // Moves the picture with the pointer while dragging and the point lies in the view.
  void DragTo(int x, int y);
  void EndDrag();

  // Draws the current state: the view cleared to white, the picture at its offset and size.
  void DrawFrame(cairo_t* cr) const;
  // The copy of the picture that is drawn; null when empty.
  cairo_surface_t* PictureSurface() const { return m_picture.get(); }
  CanvasState State() const;
  // Returns when no animation runs.
  void WaitForAnimation();

 private:
  void Animate(bool zoomIn);
  void RequestFrame() const;
  void JoinAnimation();

  FrameRequest m_requestFrame;
  SurfacePtr m_picture;
  mutable std::mutex m_lock;
  CanvasState m_state;
  bool m_stopping = false;
  std::thread m_animation;
};
