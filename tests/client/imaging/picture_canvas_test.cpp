/*
 * Checks how pictures are loaded, placed, zoomed, dragged and drawn, without a window. Tests write
 * a picture to a temporary folder, load it into a PictureCanvas and read the numbers back through
 * State. Paint has to run once after a load before the place is checked, since that is when a new
 * picture is fitted and centred; DrawFrame then gives pixels to look at. Zoom steps run as an
 * animation, so the tests wait for it before reading the final zoom. The last test decodes PDF
 * files with DecodeForView and uses no canvas.
 */
#include "client/imaging/picture_canvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "kit/win/encoding.h"
#include "tests/kit/image/picture_fixtures.h"

namespace {

std::uint32_t Blue(int, int) { return 0x0000FF; }

class PictureCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/picture-canvas-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::wstring Picture(const std::string& name, FREE_IMAGE_FORMAT format, int width, int height) {
    const std::string path = dir_ + "/" + name;
    // EXPECT is used because GoogleTest's fatal ASSERT macros return without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(fixtures::SaveRgb(path, format, width, height, Blue));
    return Utf8ToWide(path);
  }

  std::string dir_;
};

// Renders the canvas's current frame off screen and returns the pixel at (x, y) as 0xRRGGBB.
std::uint32_t FramePixel(const PictureCanvas& canvas, int width, int height, int x, int y) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  canvas.DrawFrame(cr);
  cairo_destroy(cr);
  // Cairo asks for a flush before the pixel memory is read directly, so that pending drawing has
  // reached it.
  cairo_surface_flush(surface);
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
  // The upper byte of an RGB24 pixel is unused and may hold anything, so it is masked off before
  // comparing.
  const std::uint32_t pixel = row[x] & 0xFFFFFF;
  cairo_surface_destroy(surface);
  return pixel;
}

// The drawn pixels are thrown away. The call is made for what Paint does to the canvas: it fits
// and centres a newly loaded picture.
void PaintOnce(PictureCanvas& canvas, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  canvas.Paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST_F(PictureCanvasTest, LoadsKindsAndCentresOnFirstPaint) {
  PictureCanvas canvas;
  canvas.SetViewSize(300, 200);
  EXPECT_FALSE(canvas.Load(Utf8ToWide(dir_ + "/missing.png")));
  EXPECT_FALSE(canvas.HasPicture());
  ASSERT_TRUE(canvas.Load(Picture("a.png", FIF_PNG, 100, 50)));
  EXPECT_EQ(canvas.State().kind, kPicturePng);
  ASSERT_TRUE(canvas.Load(Picture("b.jpg", FIF_JPEG, 100, 50)));
  EXPECT_EQ(canvas.State().kind, kPicturePlain);

  PaintOnce(canvas, 300, 200);
  const CanvasState s = canvas.State();
  // A 100 by 50 picture in a 300 by 200 view leaves 200 and 150 pixels free, half of them on each
  // side: (100, 75).
  EXPECT_EQ(s.offsetX, 100);
  EXPECT_EQ(s.offsetY, 75);
  EXPECT_EQ(FramePixel(canvas, 300, 200, 10, 10), 0xFFFFFFu);
  // JPEG does not keep colours exactly, so blue has to be at least 0xF0 and, below, red less than
  // 0x20.
  EXPECT_EQ(FramePixel(canvas, 300, 200, 150, 100) & 0x0000F0, 0x0000F0u);
  EXPECT_LT(FramePixel(canvas, 300, 200, 150, 100) >> 16, 0x20u);
}

TEST_F(PictureCanvasTest, ANewPictureIsFittedNeverEnlarged) {
  // The expected zoom is the smallest of 1, 300 / width and 200 / height. For 1200 by 400 that is
  // 0.25 from the width, and for 300 by 2000 it is 0.1 from the height.
  const struct {
    int width, height;
    double zoom;
  } cases[] = {{100, 50, 1.0}, {1200, 400, 0.25}, {300, 2000, 0.1}, {300, 200, 1.0}};
  PictureCanvas canvas;
  canvas.SetViewSize(300, 200);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ASSERT_TRUE(canvas.Load(Picture("p.png", FIF_PNG, c.width, c.height)));
    PaintOnce(canvas, 300, 200);
    const CanvasState s = canvas.State();
    EXPECT_DOUBLE_EQ(s.targetZoom, c.zoom);
    EXPECT_EQ(s.shownWidth, static_cast<int>(c.width * c.zoom));
    // Half the view minus half the shown size, in whole numbers. The 1200 by 400 picture is shown
    // as 300 by 100 and lands at (0, 50).
    EXPECT_EQ(s.offsetX, 150 - s.shownWidth / 2);
    EXPECT_EQ(s.offsetY, 100 - s.shownHeight / 2);
    EXPECT_LE(s.shownWidth, 300);
    EXPECT_LE(s.shownHeight, 200);
  }
  // Once fitted, the user's zoom and place stand.
  canvas.Zoom(160);
  canvas.WaitForAnimation();
  // Paints again to show that fitting happens once for each load. A second fit would bring this
  // 300 by 200 picture back to a zoom of 1.
  PaintOnce(canvas, 300, 200);
  EXPECT_GT(canvas.State().targetZoom, 1.0);
}

TEST_F(PictureCanvasTest, TransparentPngIsDrawnOverWhite) {
  const std::string path = dir_ + "/ink.png";
  ASSERT_TRUE(fixtures::SaveTransparentPng(path));
  PictureCanvas canvas;
  canvas.SetViewSize(8, 8);
  ASSERT_TRUE(canvas.Load(Utf8ToWide(path)));
  PaintOnce(canvas, 8, 8);
  // A new Cairo surface is cleared to zero, which reads as black, so the transparent corner is
  // white just because the canvas paints white beneath the picture.
  EXPECT_EQ(FramePixel(canvas, 8, 8, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(FramePixel(canvas, 8, 8, 3, 3), 0x000000u);
}

TEST_F(PictureCanvasTest, FitToWidth) {
  PictureCanvas canvas;
  canvas.SetViewSize(600, 400);
  ASSERT_TRUE(canvas.Load(Picture("a.png", FIF_PNG, 200, 100)));
  // Unlike the fit on first paint this may enlarge: 600 / 200 gives a zoom of 3, the height
  // becomes 300, and (400 - 300) / 2 leaves 50 above. Target and current zoom change together,
  // without animation.
  canvas.FitToWidth();
  const CanvasState s = canvas.State();
  EXPECT_DOUBLE_EQ(s.targetZoom, 3.0);
  EXPECT_DOUBLE_EQ(s.currentZoom, 3.0);
  EXPECT_EQ(s.offsetX, 0);
  EXPECT_EQ(s.shownWidth, 600);
  EXPECT_EQ(s.shownHeight, 300);
  EXPECT_EQ(s.offsetY, 50);
}

TEST_F(PictureCanvasTest, ZoomIsClampedAndAnimatedAroundTheCentre) {
  std::atomic<int> frames{0};
  // The counter is atomic because the frame callback may run on another thread than the test's.
  PictureCanvas canvas([&] { ++frames; });
  ASSERT_TRUE(canvas.Load(Picture("a.png", FIF_PNG, 100, 100)));

  canvas.SetViewSize(6, 6);
  canvas.FitToWidth();  // zoom 0.06
  // A wheel value of 160 changes the zoom by 0.06, so this step would take 0.06 down to zero and
  // has to stop at kMinZoom.
  canvas.Zoom(-160);
  EXPECT_DOUBLE_EQ(canvas.State().targetZoom, kMinZoom);
  // Lets the animation end before the view and the zoom are changed again, so that late steps
  // cannot disturb the next part.
  canvas.WaitForAnimation();
  EXPECT_LE(canvas.State().currentZoom, kMinZoom);

  canvas.SetViewSize(998, 998);
  canvas.FitToWidth();  // zoom 9.98
  // 9.98 plus 0.06 would be 10.04, which is past the upper limit.
  canvas.Zoom(160);
  EXPECT_DOUBLE_EQ(canvas.State().targetZoom, kMaxZoom);
  canvas.WaitForAnimation();

  canvas.SetViewSize(400, 400);
  // Loading again and painting bring the zoom back to 1, so the step below starts from a known
  // value.
  ASSERT_TRUE(canvas.Load(Picture("a.png", FIF_PNG, 100, 100)));
  PaintOnce(canvas, 400, 400);
  // Earlier zooms and paints may have counted frames too; from here the count covers this one
  // animation.
  frames = 0;
  canvas.Zoom(160);
  canvas.WaitForAnimation();
  const CanvasState s = canvas.State();
  EXPECT_FALSE(s.animating);
  EXPECT_GE(s.currentZoom, 1.06);
  // Six single-precision steps fall just short of 0.06: the seventh reaches it.
  EXPECT_EQ(frames.load(), 7);
  EXPECT_EQ(s.shownWidth, static_cast<int>(100 * s.currentZoom));
  // Grown around its centre: still centred in the 400-pixel view within rounding.
  EXPECT_NEAR(s.offsetX + s.shownWidth / 2.0, 200, 3);

  PictureCanvas empty;
  // Without a picture there is nothing to zoom, and the target stays at 1.
  empty.Zoom(160);
  EXPECT_DOUBLE_EQ(empty.State().targetZoom, 1.0);
}

TEST_F(PictureCanvasTest, DragStartsOnThePictureAndStaysInTheView) {
  PictureCanvas canvas;
  canvas.SetViewSize(300, 200);
  ASSERT_TRUE(canvas.Load(Picture("a.png", FIF_PNG, 100, 50)));
  PaintOnce(canvas, 300, 200);  // picture at (100, 75)-(200, 125)
  // No drag has begun, so the move is ignored.
  canvas.DragTo(0, 0);
  EXPECT_EQ(canvas.State().offsetX, 100);
  // One pixel left of the picture, and in the next line one below it. The corner (200, 125) after
  // that still counts as on the picture, so the far edges are included.
  EXPECT_FALSE(canvas.BeginDrag(99, 80));
  EXPECT_FALSE(canvas.BeginDrag(150, 126));
  EXPECT_TRUE(canvas.BeginDrag(200, 125));
  EXPECT_TRUE(canvas.BeginDrag(110, 80));
  // The second BeginDrag set the grip at (110, 80). Moving from there to (120, 90) shifts the
  // picture by 10 each way, from (100, 75) to (110, 85).
  canvas.DragTo(120, 90);
  EXPECT_EQ(canvas.State().offsetX, 110);
  EXPECT_EQ(canvas.State().offsetY, 85);
  // A point outside the 300 by 200 view is ignored as a whole and not clamped, so the picture
  // stays where it was.
  canvas.DragTo(301, 90);
  canvas.DragTo(120, -1);
  EXPECT_EQ(canvas.State().offsetX, 110);
  EXPECT_EQ(canvas.State().offsetY, 85);
  canvas.EndDrag();
  canvas.DragTo(130, 90);
  EXPECT_EQ(canvas.State().offsetX, 110);
}

}  // namespace

namespace {

TEST_F(PictureCanvasTest, LargeAndDeepPicturesDrawFromACopyNoLargerThanAScreen) {
  // 40000 pixels are past Cairo's 32767-pixel side; the picture keeps its size, its copy is smaller.
  PictureCanvas canvas;
  canvas.SetViewSize(528, 451);
  ASSERT_TRUE(canvas.Load(Picture("strip.png", FIF_PNG, 40000, 100)));
  EXPECT_EQ(canvas.State().pictureWidth, 40000);
  EXPECT_EQ(canvas.State().pictureHeight, 100);
  const int copyWidth = cairo_image_surface_get_width(canvas.PictureSurface());
  const int copyHeight = cairo_image_surface_get_height(canvas.PictureSurface());
  EXPECT_LE(copyWidth, 8192);
  EXPECT_LE(static_cast<long long>(copyWidth) * copyHeight, 2560LL * 1600);
  // At this ratio a width of 8192 calls for a height of 20.48. Rounded to 20 that makes a ratio of
  // 409.6, which is why a margin of 10 is allowed.
  EXPECT_NEAR(static_cast<double>(copyWidth) / copyHeight, 400.0, 10.0);
  // The zoom becomes 528 / 40000, or 0.0132, and the height 1.32, shown as one pixel. Centred in
  // 451 rows it falls on row 225, the row read next.
  canvas.FitToWidth();
  EXPECT_EQ(FramePixel(canvas, 528, 451, 264, 225) & 0x0000F0, 0x0000F0u) << "drawn blue";
  EXPECT_EQ(FramePixel(canvas, 528, 451, 264, 200), 0xFFFFFFu) << "and only its one-pixel height";

  // 16 bits a channel with alpha.
  const std::string deep = dir_ + "/deep.png";
  // Starts from the strip picture saved above and shrinks it, so this test needs no separate
  // fixture for deep pictures.
  FIBITMAP* rgb = FreeImage_Load(FIF_PNG, (dir_ + "/strip.png").c_str(), 0);
  ASSERT_NE(rgb, nullptr);
  FIBITMAP* small = FreeImage_Rescale(rgb, 200, 100, FILTER_BOX);
  FIBITMAP* rgba16 = FreeImage_ConvertToType(small, FIT_RGBA16);
  ASSERT_TRUE(FreeImage_Save(FIF_PNG, rgba16, deep.c_str(), 0));
  // Each FreeImage call above returned a new bitmap, so all three have to be released.
  for (FIBITMAP* dib : {rgb, small, rgba16}) FreeImage_Unload(dib);
  ASSERT_TRUE(canvas.Load(Utf8ToWide(deep)));
  EXPECT_EQ(canvas.State().pictureWidth, 200);
  EXPECT_EQ(canvas.State().kind, kPicturePng);
}

}  // namespace

namespace {

TEST_F(PictureCanvasTest, APdfIsShownByItsFirstPageAndABrokenOneIsDamaged) {
  // A two-page A4 document drawn by groff: its first page, fitted to the view's pixels.
  const std::string pdf = dir_ + "/manual.pdf";
  // Needs man with PDF output on the machine running the test. The exit status is checked, so a
  // missing tool shows up here and not as a decoding failure.
  ASSERT_EQ(std::system(("man -Tpdf true > " + pdf + " 2>/dev/null").c_str()), 0);
  const ViewPicture shown = DecodeForView(Utf8ToWide(pdf));
  ASSERT_EQ(shown.status, DecodeStatus::kOk);
  ASSERT_TRUE(shown.surface);
  EXPECT_LE(static_cast<long long>(shown.width) * shown.height, 2560LL * 1600);
  // A4 is 210 by 297 millimetres, a ratio of about 1.414. The margin allows for rounding to whole
  // pixels.
  EXPECT_NEAR(static_cast<double>(shown.height) / shown.width, 297.0 / 210, 0.01);
  // Paper white in the corner.
  cairo_surface_flush(shown.surface.get());
  EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(shown.surface.get())) & 0xFFFFFF,
            0xFFFFFFu);

  const std::string broken = dir_ + "/broken.pdf";
  // The doubled percent sign is for the shell's printf, which writes one. The file starts like a
  // PDF but has no content, so it is recognised and then reported as damaged.
  ASSERT_EQ(std::system(("printf '%%PDF-1.7\\nnothing more' > " + broken).c_str()), 0);
  EXPECT_EQ(DecodeForView(Utf8ToWide(broken)).status, DecodeStatus::kDamaged);
}

}  // namespace
