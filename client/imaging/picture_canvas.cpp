/*
 * Decodes a picture or PDF page into a Cairo surface and draws it zoomed and dragged within a
 * view. Zoom moves a target, and an animation thread steps the current zoom towards it, asking for
 * a frame after each step. Both threads share m_state under m_lock; the surface itself is not
 * covered by that lock. Frame requests are made after the lock is released, because drawing takes
 * it again. Place fits a new picture once the view has a size, so SetViewSize has to come before
 * the first useful Paint.
 */
#include "client/imaging/picture_canvas.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "client/imaging/pdf_pages.h"
#include "client/imaging/upload_limits.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"

namespace {

// The copy that is drawn: a large screen's pixels, far within Cairo's 32767-pixel sides.
constexpr DecodeLimits kViewDecode{2560 * 1600, 8192, kMaxDecodedPixels, kMaxWholeDecodedPixels, true};

// One animation step: the single-precision 0.01 the zoom has always moved by.
constexpr double kZoomStep = static_cast<double>(0.01f);

// Turns Cairo's error surface into a null pointer, so callers can test the result directly.
cairo_surface_t* NewSurface(bool withAlpha, int width, int height) {
  cairo_surface_t* surface =
      cairo_image_surface_create(withAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_destroy(surface);
  return nullptr;
}

// FreeImage keeps rows bottom-up in the blue, green, red[, alpha] order Cairo uses on this host.
// 24-bit pictures, the usual photographs, are widened straight into the surface.
cairo_surface_t* SurfaceFromBgr(FIBITMAP* dib, bool withAlpha) {
  const int width = static_cast<int>(FreeImage_GetWidth(dib)), height = static_cast<int>(FreeImage_GetHeight(dib));
  cairo_surface_t* surface = NewSurface(withAlpha, width, height);
  if (!surface) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Row 0 of the surface is the last scan line of the bitmap, which turns the picture upright.
    const BYTE* src = FreeImage_GetScanLine(dib, height - 1 - y);
    auto* dst = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    // Each three-byte pixel becomes one word with a full top byte: red 0x12, green 0x34 and blue
    // 0x56 give 0xFF123456.
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = 0xFF000000u | static_cast<std::uint32_t>(src[FI_RGBA_RED]) << 16 |
               static_cast<std::uint32_t>(src[FI_RGBA_GREEN]) << 8 | src[FI_RGBA_BLUE];
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// A Cairo image surface of the picture; PNG and ICO pictures keep their transparency.
cairo_surface_t* MakePictureSurface(Image& image, bool withAlpha) {
  FIBITMAP* dib = image.Bitmap();
  if (FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetBPP(dib) == 24) return SurfaceFromBgr(dib, withAlpha);
  Image standard;
  // Pictures with other sample types, such as 16-bit or floating-point ones, are first scaled to 8
  // bits. The converted copy stays in standard, which must live as long as dib points into it.
  if (FreeImage_GetImageType(dib) != FIT_BITMAP) {
    standard = Image(FreeImage_ConvertToStandardType(dib, TRUE));
    if (!standard.IsValid()) return nullptr;
    dib = standard.Bitmap();
  }
  Image rgba(FreeImage_ConvertTo32Bits(dib));
  if (!rgba.IsValid()) return nullptr;
  // Cairo's ARGB32 expects colours already multiplied by alpha; without this step, see-through
  // edges would look too bright.
  if (withAlpha && !FreeImage_PreMultiplyWithAlpha(rgba.Bitmap())) return nullptr;
  const int width = rgba.Width();
  const int height = rgba.Height();
  cairo_surface_t* surface = NewSurface(withAlpha, width, height);
  if (!surface) return nullptr;
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    std::memcpy(data + static_cast<std::size_t>(y) * stride,
                FreeImage_GetScanLine(rgba.Bitmap(), height - 1 - y),
                static_cast<std::size_t>(width) * 4);
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

ViewPicture DecodeForView(const std::wstring& path, int page) {
  ViewPicture picture;
  const std::string file = WideToAnsi(path);
  if (file.empty()) return picture;
  if (IsPdfFile(path)) {
    // A document is shown a page at a time; it is recognised whole.
    PdfPageView shown = RenderPdfPageForView(path, page, kViewDecode.maxPixels);
    picture.surface.reset(shown.surface);
    picture.pages = shown.pages;
    picture.encrypted = shown.status == PrepareStatus::kEncrypted;
    if (shown.surface) {
      picture.status = DecodeStatus::kOk;
      // A page's size is that of its rendered surface, while the other pictures below report the
      // source's size even when the decoded copy is smaller.
      picture.width = cairo_image_surface_get_width(shown.surface);
      picture.height = cairo_image_surface_get_height(shown.surface);
    }
    return picture;
  }
  const FREE_IMAGE_FORMAT format = DetectImageFormat(file);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return picture;
  picture.kind = format == FIF_ICO ? kPictureIco : format == FIF_PNG ? kPicturePng : kPicturePlain;
  DecodedPicture decoded = DecodeScaled(file, kViewDecode);
  picture.status = decoded.status;
  picture.width = decoded.sourceWidth;
  picture.height = decoded.sourceHeight;
  picture.animated = decoded.animated;
  if (decoded.status != DecodeStatus::kOk) return picture;
  picture.surface.reset(MakePictureSurface(decoded.image, picture.kind != kPicturePlain));
  if (!picture.surface) picture.status = DecodeStatus::kDamaged;
  return picture;
}

PictureCanvas::PictureCanvas(FrameRequest requestFrame) : m_requestFrame(std::move(requestFrame)) {}

PictureCanvas::~PictureCanvas() {
  {
    // The flag is set under the lock, but the lock is released before the join: the animation
    // thread needs it to see the flag and end.
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
  }
  JoinAnimation();
}

bool PictureCanvas::Load(const std::wstring& path) { return SetPicture(DecodeForView(path)); }

bool PictureCanvas::SetPicture(ViewPicture picture) {
  // The old picture goes first, so a picture that cannot be shown leaves the canvas empty, with
  // its sizes at zero.
  m_picture.reset();
  std::lock_guard<std::mutex> guard(m_lock);
  m_state.pictureWidth = m_state.pictureHeight = 0;
  m_state.shownWidth = m_state.shownHeight = 0;
  if (picture.status != DecodeStatus::kOk || !picture.surface) return false;
  m_picture = std::move(picture.surface);
  m_state.kind = picture.kind;
  m_state.pictureWidth = m_state.shownWidth = picture.width;
  m_state.pictureHeight = m_state.shownHeight = picture.height;
  m_state.offsetX = m_state.offsetY = 0;
  // Equal zooms also end an animation still running for the previous picture at its next step.
  m_state.targetZoom = m_state.currentZoom = 1.0;
  m_state.fitted = false;
  return true;
}

bool PictureCanvas::HasPicture() const { return m_picture != nullptr; }

void PictureCanvas::SetViewSize(int width, int height) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_state.viewWidth = width;
  m_state.viewHeight = height;
}

void PictureCanvas::Place() {
  if (!m_picture) return;
  std::lock_guard<std::mutex> guard(m_lock);
  CanvasState& s = m_state;
  // Fits once per picture and never enlarges. A 2000 by 1000 picture in a 1000 by 800 view takes
  // the least of 1, 0.5 and 0.8, so it is shown at 1000 by 500.
  if (!s.fitted && s.viewWidth > 0 && s.viewHeight > 0) {
    s.targetZoom = s.currentZoom = std::min({1.0, static_cast<double>(s.viewWidth) / s.pictureWidth,
                                             static_cast<double>(s.viewHeight) / s.pictureHeight});
    s.offsetX = s.offsetY = 0;
    s.fitted = true;
  }
  s.shownWidth = static_cast<int>(s.pictureWidth * s.targetZoom);
  s.shownHeight = static_cast<int>(s.pictureHeight * s.targetZoom);
  // An offset of 0,0 stands for not placed yet and centres the picture; any other offset, from a
  // drag or a zoom, is kept. In the example above the offset becomes 0,150.
  if (s.offsetX == 0 && s.offsetY == 0) {
    s.offsetX = s.viewWidth / 2 - s.shownWidth / 2;
    s.offsetY = s.viewHeight / 2 - s.shownHeight / 2;
  }
}

// Place sets the shown size from the target zoom, whereas DrawFrame alone draws the state as it
// stands, including a step in mid-animation.
void PictureCanvas::Paint(cairo_t* cr) {
  Place();
  DrawFrame(cr);
}

void PictureCanvas::FitToWidth() {
  if (!m_picture) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    CanvasState& s = m_state;
    s.offsetX = 0;
    s.shownWidth = s.viewWidth;
    // Keeps the proportions: a 1600 by 1200 picture in a view 800 wide becomes 600 high. A picture
    // taller than the view gets a negative offset, which centres it with both ends cut off.
    s.shownHeight = s.viewWidth * s.pictureHeight / s.pictureWidth;
    s.offsetY = (s.viewHeight - s.shownHeight) / 2;
    s.targetZoom = s.currentZoom = static_cast<double>(s.viewWidth) / s.pictureWidth;
  }
  RequestFrame();
}

// A delta of 160 moves the target by 0.06, about six animation steps; a negative delta zooms out.
void PictureCanvas::Zoom(int delta) {
  if (!m_picture) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    CanvasState& s = m_state;
    // A new call starts from the previous target, skipping whatever steps were left.
    s.currentZoom = s.targetZoom;
    // A long strip fitted below the least zoom is never enlarged by zooming out.
    s.targetZoom = std::clamp(s.targetZoom + delta * 0.06 / 160, std::min(kMinZoom, s.targetZoom), kMaxZoom);
    // A running thread reads the new target at its next step, so no second one is started.
    if (s.animating) return;
    s.animating = true;
  }
  // A finished animation thread has nothing left to do but end.
  if (m_animation.joinable()) m_animation.join();
  // The join above has to come first, since assigning over a joinable std::thread terminates the
  // program. It is done without the lock, which the old thread may still need in order to end.
  m_animation = std::thread(&PictureCanvas::Animate, this, delta > 0);
}

void PictureCanvas::Animate(bool zoomIn) {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      CanvasState& s = m_state;
      // The direction is fixed when the thread starts, so the loop ends once the current zoom
      // reaches or passes the target.
      const bool more = zoomIn ? s.targetZoom > s.currentZoom : s.currentZoom > s.targetZoom;
      if (m_stopping || !more) {
        // Cleared under the same lock as the test: Zoom either finds a thread that will still look
        // at the new target, or starts another.
        s.animating = false;
        return;
      }
      s.currentZoom += zoomIn ? kZoomStep : -kZoomStep;
      const int width = static_cast<int>(s.pictureWidth * s.currentZoom);
      const int height = static_cast<int>(s.pictureHeight * s.currentZoom);
      // Moves the corner back by half the growth, so the picture grows about its centre: from 100
      // to 110 wide, the offset drops by 5.
      s.offsetX += (width - s.shownWidth) / -2;
      s.offsetY += (height - s.shownHeight) / -2;
      s.shownWidth = width;
      s.shownHeight = height;
    }
    // Runs on the animation thread, so the callback must be fit to be called from there. The loop
    // has no delay of its own; the callback sets its pace.
    RequestFrame();
  }
}

bool PictureCanvas::BeginDrag(int x, int y) {
  if (!m_picture) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  CanvasState& s = m_state;
  if (x < s.offsetX || x > s.offsetX + s.shownWidth || y < s.offsetY ||
      y > s.offsetY + s.shownHeight)
    return false;
  s.dragging = true;
  // Remembers where within the picture it was grabbed: with the picture at 50 and a press at 70
  // this is 20, and dragging to 100 puts the picture at 80.
  s.grabX = x - s.offsetX;
  s.grabY = y - s.offsetY;
  return true;
}

void PictureCanvas::DragTo(int x, int y) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    CanvasState& s = m_state;
    // Points outside the view are ignored, so the picture stays where the pointer last was inside.
    if (!s.dragging || x < 0 || y < 0 || x > s.viewWidth || y > s.viewHeight) return;
    s.offsetX = x - s.grabX;
    s.offsetY = y - s.grabY;
    s.shownWidth = static_cast<int>(s.pictureWidth * s.currentZoom);
    s.shownHeight = static_cast<int>(s.pictureHeight * s.currentZoom);
  }
  RequestFrame();
}

void PictureCanvas::EndDrag() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_state.dragging = false;
}

void PictureCanvas::DrawFrame(cairo_t* cr) const {
  // Works on a copy, so the lock is not held while drawing. m_picture is read without it, so
  // drawing and SetPicture belong on the same thread.
  const CanvasState s = State();
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (m_picture && s.shownWidth > 0 && s.shownHeight > 0) {
    const int copyWidth = cairo_image_surface_get_width(m_picture.get());
    const int copyHeight = cairo_image_surface_get_height(m_picture.get());
    cairo_translate(cr, s.offsetX, s.offsetY);
    // Scales from the decoded copy, not the source: a picture 4000 wide held as a 2000-pixel copy
    // and shown at zoom 0.5 is drawn at scale 1.
    cairo_scale(cr, static_cast<double>(s.shownWidth) / copyWidth, static_cast<double>(s.shownHeight) / copyHeight);
    cairo_set_source_surface(cr, m_picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, copyWidth, copyHeight);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

CanvasState PictureCanvas::State() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_state;
}

void PictureCanvas::WaitForAnimation() { JoinAnimation(); }

void PictureCanvas::JoinAnimation() {
  // A thread that was never started or was already joined is not joinable, so repeated calls do
  // nothing.
  if (m_animation.joinable()) m_animation.join();
}

void PictureCanvas::RequestFrame() const {
  if (m_requestFrame) m_requestFrame();
}
