// Edges of top-level windows: the layout's shadow, and the one-pixel border that keeps a white
// pop-up visible over a white window when there is no compositor (as headless).
#include <gtest/gtest.h>

#include <cairo.h>

#include "kit/ui/render_window.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/ui/window_edge.h"
#include "tests/kit/ui/sample_window.h"

namespace {

std::uint32_t Pixel(cairo_surface_t* surface, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
}

TEST(EdgeTest, AShadowFadesFromItsDarknessToNothingAroundTheShiftedWindow) {
  WindowShadow shadow{true, 3, 70, {1, 3}, 0xFF333333};
  EXPECT_EQ(kitui::ShadowMargins(shadow), (RECT{2, 0, 4, 6}));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(surface);
  const RECT client{10, 10, 30, 30};
  kitui::PaintShadow(cr, shadow, client, {});
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  auto alpha = [&](int x, int y) { return static_cast<int>(Pixel(surface, x, y) >> 24); };
  // Below the window (shifted down by 3): the darkness next to it, fading over 3 pixels.
  EXPECT_NEAR(alpha(20, 33), 70, 2);
  EXPECT_GT(alpha(20, 33), alpha(20, 34));
  EXPECT_GT(alpha(20, 34), alpha(20, 35));
  EXPECT_EQ(alpha(20, 36), 0);
  EXPECT_EQ(alpha(20, 6), 0);  // above, the shift leaves nothing beyond the window's top
  EXPECT_NEAR(Pixel(surface, 20, 33) & 0xFF, 0x33 * alpha(20, 33) / 255, 1);  // #333333, premultiplied
  cairo_surface_destroy(surface);
}

class PopupEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
    ASSERT_NE(wnd.Create(nullptr, L"sample", UI_WNDSTYLE_FRAME, 0), nullptr);
    MoveWindow(wnd, 100, 100, 400, 300);
  }
  void TearDown() override {
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  SampleWnd wnd;
};

TEST_F(PopupEdgeTest, RendersWithPopupsShowTheirBorderOverAWhiteWindow) {
  SampleWnd menu(L"popup.xml");
  ASSERT_NE(menu.Create(wnd, L"menu", WS_POPUP, 0), nullptr);
  MoveWindow(menu, 100 + 250, 100 + 160, 120, 80);  // over the window's white body
  // Hidden pop-ups are not drawn.
  cairo_surface_t* before = RenderWindowWithPopupsToSurface(wnd);
  EXPECT_EQ(Pixel(before, 250, 200), 0xFFFFFFFFu);
  cairo_surface_destroy(before);

  ShowWindow(menu, SW_SHOWNOACTIVATE);
  cairo_surface_t* plain = RenderWindowToSurface(wnd);
  cairo_surface_t* with = RenderWindowWithPopupsToSurface(wnd);
  const struct {
    POINT at;
    std::uint32_t plain, with;
  } cases[] = {
      {{250, 200}, 0xFFFFFFFF, 0xFFC7C7C7},  // the pop-up's left edge: #333333 at 70/255 on white
      {{369, 200}, 0xFFFFFFFF, 0xFFC7C7C7},  // its right edge
      {{300, 160}, 0xFFFFFFFF, 0xFFC7C7C7},  // its top edge
      {{249, 200}, 0xFFFFFFFF, 0xFFFFFFFF},  // outside it: no shadow without a compositor
      {{300, 220}, 0xFFFFFFFF, 0xFFFFFFFF},  // its white inside
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pixel(plain, c.at.x, c.at.y), c.plain) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(Pixel(with, c.at.x, c.at.y) & 0xFF, c.with & 0xFF, 1) << c.at.x << "," << c.at.y;
  }
  cairo_surface_destroy(plain);
  cairo_surface_destroy(with);
}

TEST_F(PopupEdgeTest, WindowsWithoutAShadowGetNoBorder) {
  SampleWnd dialog;  // the sample layout asks for no shadow
  ASSERT_NE(dialog.Create(wnd, L"dialog", UI_WNDSTYLE_DIALOG, 0), nullptr);
  MoveWindow(dialog, 100, 100, 400, 300);
  cairo_surface_t* with = RenderWindowWithPopupsToSurface(wnd);
  EXPECT_EQ(Pixel(with, 0, 150), 0xFFFFFFFFu);  // the dialog's own white body at its edge
  EXPECT_EQ(Pixel(with, 200, 15), 0xFF2e343du);  // its title bar over the owner's
  cairo_surface_destroy(with);
}

}  // namespace
