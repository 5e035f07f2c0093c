// The full-screen capture, headless, on an injected screen: drawing, moving and resizing the
// selection, the size label and the tool bar's places, finishing, double clicks, cancelling, and
// a primary monitor away from the origin on a scaled display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "client/capture/capture_messages.h"
#include "client/capture/screen_shot_wnd.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs once before the first test. The package and the headless backend have to be in place before
// a capture window can be made, so a failure here is fatal for the run.
class CaptureEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SelectEmbeddedPackage(129, "client"));
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
  }
};
// Registered while the statics are initialised, which is before the tests run. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

// The block is 200 by 100 with its centre at (500, 350). Tests drag out this same rectangle, so a
// shot of the right place has a red centre and a misplaced one can show white.
constexpr RECT kRed{400, 300, 600, 400};

// A white screen with a red block; device pixels, so a scaled screen is drawn larger.
CairoSurfacePtr ScreenPicture(int width, int height, int scale) {
  CairoSurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale));
  cairo_t* cr = cairo_create(picture.get());
  // Scaling the context lets the block be given in unscaled units. At scale 2 it covers device
  // pixels (800, 600) to (1200, 800).
  cairo_scale(cr, scale, scale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, kRed.left, kRed.top, kRed.Width(), kRed.Height());
  cairo_fill(cr);
  cairo_destroy(cr);
  return picture;
}

// Packs the point as mouse messages carry it, x in the low word and y in the high word. The
// message is queued, not handled on the spot, so posts made in a row keep their order.
void Post(HWND wnd, UINT msg, POINT at, WPARAM keys = 0) { PostMessage(wnd, msg, keys, MAKELPARAM(at.x, at.y)); }

struct Pixels {
  int width = 0, height = 0;
  guint32 centre = 0;  // 0xRRGGBB
};

// A file that cannot be read gives a size of 0 by 0, so the caller's size checks fail instead of
// the test crashing.
Pixels ReadJpeg(const fs::path& path) {
  Pixels pixels;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pixbuf) return pixels;
  pixels.width = gdk_pixbuf_get_width(pixbuf);
  pixels.height = gdk_pixbuf_get_height(pixbuf);
  // Rows may be padded, so the row is found by the row stride and not by width times channels. For
  // a 200 by 100 picture this is row 50, column 100.
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + (pixels.height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                    (pixels.width / 2) * gdk_pixbuf_get_n_channels(pixbuf);
  pixels.centre = (p[0] << 16) | (p[1] << 8) | p[2];
  g_object_unref(pixbuf);
  return pixels;
}

// JPEG is lossy, so pure red does not come back as exactly 0xFF0000 and the test allows a margin
// on each channel.
bool Reddish(guint32 rgb) { return ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 60 && (rgb & 0xFF) < 60; }

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<TempFolder>("capture-test");
    output = folder->path() / "screenocrfile.jpg";
    // The fixture keeps the surface, so the raw pointer handed to SetScreen stays valid for the
    // whole test.
    screen = ScreenPicture(1920, 1080, 1);
    uitest::SetScreen({{0, 0, 1920, 1080}, 1}, screen.get());
  }
  // Runs a capture; act works on the capture window while its loop runs.
  bool Run(const std::function<void(CScreenShotWnd&, HWND)>& act) {
    capture = std::make_unique<CScreenShotWnd>(Utf8ToWide(output.string()));
    // Set before RunCapture, which returns only when the capture has ended. Holding act by
    // reference works because Run is still on the stack when the callback is called.
    uitest::OnNextModal([&](HWND wnd) { act(*capture, wnd); });
    return capture->RunCapture();
  }

  std::unique_ptr<TempFolder> folder;
  fs::path output;
  CairoSurfacePtr screen;
  std::unique_ptr<CScreenShotWnd> capture;
};

TEST_F(Capture, DragShowsTheToolBarUnderTheSelectionAndFinishWritesTheRegion) {
  RECT toolBar{};
  const bool captured = Run([&](CScreenShotWnd& c, HWND wnd) {
    RECT rc;
    GetWindowRect(wnd, &rc);
    EXPECT_EQ(rc, (RECT{0, 0, 1920, 1080}));
    EXPECT_TRUE(GetWindowLongPtr(wnd, GWL_EXSTYLE) & WS_EX_SCREENOVERLAY);
    // The tool bar already exists but stays hidden until there is a selection.
    EXPECT_FALSE(IsWindowVisible(c.ToolBar()));
    uitest::PostDrag(wnd, {kRed.left, kRed.top}, {kRed.right, kRed.bottom});
    EXPECT_EQ(c.Selection(), kRed);
    EXPECT_TRUE(IsWindowVisible(c.ToolBar()));
    GetWindowRect(c.ToolBar(), &toolBar);
    EXPECT_TRUE(uitest::Click(c.ToolBar(), L"sstfinishbtn"));
  });
  EXPECT_TRUE(captured);
  // With the selection's right edge at 600 and its bottom at 400, the bar runs from (514, 410) to
  // (598, 434): 84 by 24, ten pixels below the selection and two short of its right edge.
  EXPECT_EQ(toolBar, (RECT{kRed.right - 86, kRed.bottom + 10, kRed.right - 86 + 84, kRed.bottom + 10 + 24}));
  const Pixels pixels = ReadJpeg(output);
  EXPECT_EQ(pixels.width, kRed.Width());
  EXPECT_EQ(pixels.height, kRed.Height());
  EXPECT_TRUE(Reddish(pixels.centre)) << std::hex << pixels.centre;
}

TEST_F(Capture, DoubleClickWithoutDragTakesTheWholeScreen) {
  EXPECT_TRUE(Run([](CScreenShotWnd&, HWND wnd) {
    Post(wnd, WM_LBUTTONDOWN, {50, 50}, MK_LBUTTON);
    Post(wnd, WM_LBUTTONUP, {50, 50});
    // Windows sends a double click as down, up, double click, up. The first press and release are
    // at one point, so there is still no selection when the double click arrives.
    Post(wnd, WM_LBUTTONDBLCLK, {50, 50}, MK_LBUTTON);
    Post(wnd, WM_LBUTTONUP, {50, 50});
  }));
  const Pixels pixels = ReadJpeg(output);
  EXPECT_EQ(pixels.width, 1920);
  EXPECT_EQ(pixels.height, 1080);
}

TEST_F(Capture, RegionThatCannotBeWrittenIsNoCapture) {
  // The folder "gone" is never created, so the write fails although the selection itself is good.
  output = folder->path() / "gone" / "screenocrfile.jpg";
  EXPECT_FALSE(Run([](CScreenShotWnd&, HWND wnd) {
    uitest::PostDrag(wnd, {100, 100}, {300, 200});
    // Posts the finish message straight to the window, without going through the tool bar's
    // button.
    PostMessage(wnd, UM_CAPTURE_FINISH, 0, 0);
  }));
}

TEST_F(Capture, EscapeAndTheCancelButtonWriteNothing) {
  const std::function<void(CScreenShotWnd&, HWND)> cancels[] = {
      [](CScreenShotWnd&, HWND wnd) { uitest::PressKey(wnd, VK_ESCAPE); },
      [](CScreenShotWnd& c, HWND wnd) {
        uitest::PostDrag(wnd, {100, 100}, {300, 200});
        // Escape also reaches the capture from the tool bar, should the bar have the focus.
        SetFocus(c.ToolBar());
        EXPECT_TRUE(uitest::Click(c.ToolBar(), L"sstclosebtn"));
      },
      [](CScreenShotWnd& c, HWND wnd) {
        uitest::PostDrag(wnd, {100, 100}, {300, 200});
        // The key goes to the tool bar and not to the capture window, which must still be
        // cancelled by it.
        uitest::PressKey(c.ToolBar(), VK_ESCAPE);
      },
  };
  for (const auto& cancel : cancels) {
    EXPECT_FALSE(Run(cancel));
    EXPECT_FALSE(fs::exists(output));
    // The fixture still holds the capture object here, so this shows that the window went away
    // when the capture ended and not with the object.
    EXPECT_EQ(FindWindow(L"ScreenShotWndClass", nullptr), nullptr);
  }
}

TEST_F(Capture, SizeLabelSitsAboveTheSelectionOrInsideNearTheTop) {
  struct Case {
    POINT from, to;
    RECT label;
  };
  // The label is 82 by 18 and starts two pixels right of the selection. Above, its top is 20
  // pixels over the selection's: 21 gives 1. A selection at 20 would put it at 0, so it moves
  // inside, two pixels down, to 22. These two cases pin the border between the places.
  const Case cases[] = {
      {{100, 21}, {300, 200}, {102, 1, 184, 19}},    // room above
      {{100, 20}, {300, 200}, {102, 22, 184, 40}},   // too near the top: inside
      {{100, 0}, {300, 200}, {102, 2, 184, 20}},
  };
  for (const Case& c : cases) {
    Run([&](CScreenShotWnd& wnd, HWND hwnd) {
      uitest::PostDrag(hwnd, c.from, c.to);
      EXPECT_EQ(wnd.SizeLabelRect(), c.label) << c.from.y;
      uitest::PressKey(hwnd, VK_ESCAPE);
    });
  }
}

TEST_F(Capture, ToolBarStaysAboveTheBottomOfTheScreen) {
  Run([](CScreenShotWnd& c, HWND wnd) {
    // Ten pixels below this selection would be 1089, past the 1080-pixel screen. The bar is held
    // at 1046 instead, over the selection, and keeps its usual place from the right edge.
    uitest::PostDrag(wnd, {500, 900}, {800, 1079});
    RECT bar;
    GetWindowRect(c.ToolBar(), &bar);
    EXPECT_EQ(bar.top, 1080 - 34);
    EXPECT_EQ(bar.left, c.Selection().right - 86);
    uitest::PressKey(wnd, VK_ESCAPE);
  });
}

TEST_F(Capture, SelectionMovesAndResizesThroughTheHandles) {
  EXPECT_TRUE(Run([](CScreenShotWnd& c, HWND wnd) {
    uitest::PostDrag(wnd, {200, 200}, {400, 300});
    ASSERT_EQ(c.Selection(), (RECT{200, 200, 400, 300}));
    // The drag goes 50 right and 30 down, and all four edges move by that much.
    uitest::PostDrag(wnd, {300, 250}, {350, 280});  // inside: moves
    EXPECT_EQ(c.Selection(), (RECT{250, 230, 450, 330}));
    uitest::PostDrag(wnd, {450, 330}, {kRed.right, kRed.bottom});  // bottom-right corner: resizes
    EXPECT_EQ(c.Selection(), (RECT{250, 230, kRed.right, kRed.bottom}));
    // The handle is gripped two pixels outside the corner at (250, 230), and that gap is kept
    // during the drag. Ending at (398, 298) therefore puts the corner at (400, 300).
    uitest::PostDrag(wnd, {248, 228}, {kRed.left - 2, kRed.top - 2});  // top-left handle, just outside the frame
    EXPECT_EQ(c.Selection(), kRed);
    PostMessage(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(500, 350));
  }));
  EXPECT_TRUE(Reddish(ReadJpeg(output).centre));
  EXPECT_EQ(ReadJpeg(output).width, kRed.Width());
}

TEST_F(Capture, PrimaryMonitorAwayFromTheOriginOnAScaledDisplay) {
  // The picture has 1920 by 1080 device pixels for a monitor of 960 by 540 units.
  const CairoSurfacePtr scaled = ScreenPicture(960, 540, 2);
  uitest::SetScreen({{300, 200, 300 + 960, 200 + 540}, 2}, scaled.get());
  RECT rc{};
  EXPECT_TRUE(Run([&](CScreenShotWnd&, HWND wnd) {
    GetWindowRect(wnd, &rc);
    // The drag points are relative to the window, not to the desktop. Adding the monitor's origin
    // of (300, 200) to them would miss the red block.
    uitest::PostDrag(wnd, {kRed.left, kRed.top}, {kRed.right, kRed.bottom});
    PostMessage(wnd, UM_CAPTURE_FINISH, 0, 0);
  }));
  EXPECT_EQ(rc, (RECT{300, 200, 1260, 740}));
  const Pixels pixels = ReadJpeg(output);
  // The file is written in device pixels, so a selection of 200 by 100 becomes a picture of 400 by
  // 200.
  EXPECT_EQ(pixels.width, kRed.Width() * 2);
  EXPECT_EQ(pixels.height, kRed.Height() * 2);
  EXPECT_TRUE(Reddish(pixels.centre));
}

}  // namespace
