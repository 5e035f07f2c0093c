// The embedded skin package: lookups without case, "\" as "/", includes, fonts and pictures.
#include <gtest/gtest.h>

#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "tests/kit/ui/sample_window.h"

namespace {

TEST(SkinPackage, EntriesIgnoreCaseAndBackslashes) {
  const SkinPackage* package = FindEmbeddedPackage(129);
  ASSERT_NE(package, nullptr);
  // Read reports success through its result and puts the entry's text into bytes; SAMPLE.XML shows
  // that the case of a name does not matter.
  std::string bytes;
  EXPECT_TRUE(package->Read(L"SAMPLE.XML", bytes));
  EXPECT_NE(bytes.find("<Window"), std::string::npos);
  EXPECT_TRUE(package->Has(L"img\\btn.png"));
  EXPECT_TRUE(package->Has(L"IMG/Btn.PNG"));
  EXPECT_FALSE(package->Has(L"img\\missing.png"));
  EXPECT_FALSE(package->Read(L"missing.xml", bytes));
  EXPECT_EQ(FindEmbeddedPackage(130), nullptr);
}

TEST(SkinPackage, NonZipDataIsRefused) {
  static const char junk[] = "not a zip archive";
  // sizeof counts the closing NUL too, so Open gets 18 bytes, and it answers with null.
  EXPECT_EQ(SkinPackage::Open(junk, sizeof junk), nullptr);
}

TEST(SkinPackage, LayoutsReadIncludesFontsAndPicturesFromThePackage) {
  ASSERT_TRUE(InitUI(UiBackendKind::Headless));
  SampleWnd wnd;
  // Asserted, because every later check goes through the window's paint manager.
  ASSERT_NE(wnd.Create(nullptr, L"sample", WS_POPUP, 0), nullptr);
  CPaintManagerUI& pm = wnd.GetPaintManager();
  EXPECT_EQ(pm.GetFontInfo(0)->size, 12);
  EXPECT_EQ(pm.GetFontInfo(1)->size, 14);
  // The fallback is told apart from the first font by size: 14 here against 12 for id 0.
  EXPECT_EQ(pm.GetFontInfo(99)->size, 14);  // unknown ids use the default font
  EXPECT_EQ(pm.GetCaptionRect().bottom, 30);
  EXPECT_EQ(pm.GetRoundCorner().cx, 4);
  const TImageInfo* button = pm.GetImage(L"img\\btn.png");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->width, 270);
  const TImageInfo* gif = pm.GetImage(L"IMG/anim.gif");
  ASSERT_NE(gif, nullptr);
  // Both frames of the animation are decoded, not just the first picture.
  EXPECT_EQ(gif->frames.size(), 2u);
  EXPECT_EQ(pm.GetImage(L"img\\missing.png"), nullptr);
  EXPECT_EQ(uitest::GetText(wnd, L"title"), L"示例窗口");
}

TEST(SkinPackage, MissingOrBrokenLayoutFailsTheCreate) {
  ASSERT_TRUE(InitUI(UiBackendKind::Headless));
  SampleWnd missing(L"nosuch.xml");
  EXPECT_EQ(missing.Create(nullptr, L"x", WS_POPUP, 0), nullptr);
  // Here the argument is markup itself instead of a file name; VerticalLayout is left open when
  // Window closes.
  SampleWnd broken(L"<Window><VerticalLayout></Window>");
  EXPECT_EQ(broken.Create(nullptr, L"x", WS_POPUP, 0), nullptr);
  // A failed Create must not leave a live window behind.
  EXPECT_FALSE(IsWindow(broken.GetHWND()));
}

}  // namespace
