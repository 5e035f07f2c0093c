// Every layout of both skin packages builds a window through the toolkit from the package embedded
// in the program, with no skin file on disk.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/ui/render_window.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "skin_layouts.h"
#include "tests/client/ui/layout_wnd.h"

namespace {

struct LayoutCase {
  const char* package;
  std::wstring layout;
  int width;
  int height;
};

// A layout added to either package needs a row here, with the client size its window should get;
// the coverage test below compares this table with the package lists.
const std::vector<LayoutCase> kLayouts = {
    {"client", L"mainwnd.xml", 1120, 720},
    {"client", L"singleocrwnd.xml", 1120, 535},
    {"client", L"batchocrwnd.xml", 1120, 535},
    {"client", L"screenocrwnd.xml", 1120, 535},
    {"client", L"singleocrview.xml", 528, 451},
    {"client", L"uploadbtn.xml", 92, 30},
    {"client", L"deletebtn.xml", 72, 30},
    {"client", L"listItem.xml", 360, 71},
    {"client", L"commondlg.xml", 400, 180},
    {"client", L"mainmenuwnd.xml", 102, 137},
    {"client", L"screenshottoolwnd.xml", 84, 24},
    {"client", L"usercenterinfownd.xml", 260, 144},
    {"client", L"registerloginwnd.xml", 322, 471},
    {"client", L"qqloginwnd.xml", 670, 440},
    {"client", L"wechatloginwnd.xml", 322, 471},
    {"client", L"bindcellphonewnd.xml", 322, 471},
    {"client", L"settingswnd.xml", 500, 420},
    {"updater", L"checkupdate.xml", 320, 220},
    {"updater", L"updatestart.xml", 320, 350},
    {"updater", L"updateinstall.xml", 466, 148},
};

// Chooses the package windows read for one test, and gives the client's back afterwards.
class PackageChoice {
 public:
  // The selection is shared by the whole process, not held by a window. Tests that choose nothing,
  // such as the one on letter case, rely on the destructor having put the client package back.
  explicit PackageChoice(const char* name) { EXPECT_TRUE(SelectEmbeddedPackage(129, name)) << name; }
  ~PackageChoice() { SelectEmbeddedPackage(129, "client"); }
};

TEST(SkinLayouts, TheTableCoversEveryWindowLayoutOfBothPackages) {
  std::vector<std::wstring> listed;
  // font.xml is in a package list but is no window layout, so it is left out.
  for (const auto* layouts : {&kClientLayouts, &kUpdaterLayouts})
    for (const std::wstring& layout : *layouts)
      if (layout != L"font.xml") listed.push_back(layout);
  std::vector<std::wstring> tested;
  for (const LayoutCase& c : kLayouts) tested.push_back(c.layout);
  // Sorting makes the order of the rows irrelevant, while a missing, extra or doubled row still
  // fails the comparison.
  std::sort(listed.begin(), listed.end());
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(tested, listed);
}

TEST(SkinLayouts, EveryLayoutBuildsItsWindowAtItsSizeFromTheEmbeddedPackage) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.layout);
    // Declared before the window, so it is destroyed after it and the package stays selected for
    // the window's whole life.
    PackageChoice choice(c.package);
    LayoutWnd wnd(c.layout);
    ASSERT_NE(wnd.Create(nullptr, L"layout", WS_POPUP, 0), nullptr);
    EXPECT_NE(wnd.GetPaintManager().GetRoot(), nullptr);
    // LayoutWnd records element names it cannot create, so a misspelt or unsupported element shows
    // up here.
    EXPECT_TRUE(wnd.unknown.empty()) << "unknown elements in the layout";
    RECT rc;
    GetClientRect(wnd, &rc);
    EXPECT_EQ(rc.Width(), c.width);
    EXPECT_EQ(rc.Height(), c.height);
  }
}

TEST(SkinLayouts, LayoutNamesIgnoreCase) {
  // The table spells this layout singleocrview.xml, and the size must be the same 528 by 451.
  LayoutWnd wnd(L"SingleOCRView.xml");
  ASSERT_NE(wnd.Create(nullptr, L"view", WS_POPUP, 0), nullptr);
  RECT rc;
  GetClientRect(wnd, &rc);
  EXPECT_EQ(rc.Width(), 528);
  EXPECT_EQ(rc.Height(), 451);
}

// Counts the pixels of a rectangle of the drawing that are not white.
int InkIn(cairo_surface_t* surface, const RECT& rc) {
  // Cairo requires a flush before the pixels are read directly, or pending drawing may be missing
  // from them.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so the row offset comes from the stride and not from the width times 4.
  const int stride = cairo_image_surface_get_stride(surface);
  int ink = 0;
  // Right and bottom are exclusive. Nothing is clipped here, so the rectangle has to lie within
  // the surface.
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x)
      if ((*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) != 0xFFFFFF) ++ink;
  return ink;
}

TEST(SkinLayouts, PicturesNamedWithBackslashesAreReadFromTheirSlashEntries) {
  const SkinPackage* package = FindEmbeddedPackage(129);
  ASSERT_NE(package, nullptr);
  std::string backslashed, slashed;
  // Two spellings of one entry, differing in separator and letter case, must give the same bytes.
  ASSERT_TRUE(package->Read(L"GLOBAL\\infoSign.PNG", backslashed));
  ASSERT_TRUE(package->Read(L"global/infoSign.png", slashed));
  EXPECT_EQ(backslashed, slashed);

  // The dialog's layout names its icon "global\infoSign.png": the icon is drawn.
  LayoutWnd wnd(L"commondlg.xml");
  ASSERT_NE(wnd.Create(nullptr, L"dialog", WS_POPUP, 0), nullptr);
  cairo_surface_t* surface = RenderWindowToSurface(wnd);
  ASSERT_NE(surface, nullptr);
  const RECT icon = uitest::GetRect(wnd, L"ico");
  EXPECT_EQ(icon.Width(), 48);
  // A quarter of the icon's area, 576 of 2304 pixels, has to be non-white; an icon that failed to
  // load would leave the area blank.
  EXPECT_GT(InkIn(surface, icon), 48 * 48 / 4);
  // The surface belongs to the caller and has to be released here.
  cairo_surface_destroy(surface);
}

}  // namespace
