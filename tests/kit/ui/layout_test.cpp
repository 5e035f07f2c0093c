// Layout geometry: fixed, stretching, padded, inset, floating and limited controls.
#include <gtest/gtest.h>

#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"

namespace {

// A window whose layout is the given XML text.
class XmlWnd : public WindowImplBase {
 public:
  // The window keeps its own copy of the XML, so a string built on the fly may be passed in.
  explicit XmlWnd(std::wstring xml) : m_xml(std::move(xml)) {}
  const wchar_t* GetWindowClassName() const override { return L"XmlWnd"; }
  // Returns the layout text itself, where a window with a skin file returns that file's name.
  std::wstring GetSkinFile() override { return m_xml; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

 private:
  std::wstring m_xml;
};

// One row of the geometry table: a layout fragment, the control to look up by name, and the
// rectangle it must get.
struct GeometryCase {
  const char* what;
  const wchar_t* body;  // inside <Window size="200,100">
  const wchar_t* name;
  // Left, top, right, bottom in the window's coordinates. A bottom of 0 marks a row whose height
  // depends on the font and is checked by range.
  RECT expected;
};

// Expected values follow from the 200 by 100 window. In the uneven split, 200 / 3 gives 66 for the
// first two columns, so the last starts at 132 and is 68 wide. With the inset, b starts at 10 + 20
// + 5 = 35 and ends at 200 - 10 = 190. Controls may pass the window's edge: the minimum width
// reaches 220, and the first float ends at 50 + 23 + 28 = 101.
const GeometryCase kCases[] = {
    {"vertical: fixed rows, the rest stretches",
     L"<VerticalLayout><Control name='a' height='30'/><Control name='b'/><Control height='20'/></VerticalLayout>",
     L"b", {0, 30, 200, 80}},
    {"vertical: padding before and after, fixed width keeps left",
     L"<VerticalLayout><Control name='a' height='30' width='50' padding='10,5,0,5'/><Control/></VerticalLayout>",
     L"a", {10, 5, 60, 35}},
    {"vertical: the stretching row starts after the padded one",
     L"<VerticalLayout><Control height='30' padding='10,5,0,5'/><Control name='b'/></VerticalLayout>",
     L"b", {0, 40, 200, 100}},
    {"vertical: a stretching row is narrowed by its side padding",
     L"<VerticalLayout><Control name='b' padding='20,0,30,0'/></VerticalLayout>",
     L"b", {20, 0, 170, 100}},
    {"horizontal: two stretching columns share the rest",
     L"<HorizontalLayout><Control width='50'/><Control name='b'/><Control name='c'/></HorizontalLayout>",
     L"c", {125, 0, 200, 100}},
    {"horizontal: uneven split leaves the remainder to the last",
     L"<HorizontalLayout><Control name='a'/><Control/><Control name='c'/></HorizontalLayout>",
     L"c", {132, 0, 200, 100}},
    {"horizontal: inset and child padding",
     L"<HorizontalLayout inset='10,10,10,10' childpadding='5'><Control width='20'/><Control name='b'/></HorizontalLayout>",
     L"b", {35, 10, 190, 90}},
    {"horizontal: negative padding pulls a control left",
     L"<HorizontalLayout><Control width='50'/><Control name='b' width='40' height='24' padding='-1,33'/></HorizontalLayout>",
     L"b", {49, 33, 89, 57}},
    {"horizontal: maximum width caps a stretching column, the next takes the rest",
     L"<HorizontalLayout><Control name='a' maxwidth='50'/><Control name='b'/></HorizontalLayout>",
     L"b", {50, 0, 200, 100}},
    {"horizontal: minimum width holds against fixed neighbours",
     L"<HorizontalLayout><Control width='190'/><Control name='b' minwidth='30'/></HorizontalLayout>",
     L"b", {190, 0, 220, 100}},
    {"float: at pos inside the parent, size from width and height",
     L"<VerticalLayout><Control height='50'/><HorizontalLayout><Control name='f' float='true' pos='30,23,0,0' width='28' height='28'/></HorizontalLayout></VerticalLayout>",
     L"f", {30, 73, 58, 101}},
    {"float: size from pos",
     L"<VerticalLayout><Button name='f' float='true' pos='10,10,40,30'/></VerticalLayout>",
     L"f", {10, 10, 40, 30}},
    {"float: takes no room in the flow",
     L"<VerticalLayout><Control float='true' pos='0,0,200,60'/><Control name='b'/></VerticalLayout>",
     L"b", {0, 0, 200, 100}},
    {"tab: the selected item fills the inset area",
     L"<TabLayout inset='5,5,5,5' selectedid='1'><Control/><Control name='t'/></TabLayout>",
     L"t", {5, 5, 195, 95}},
    {"hidden controls take no room",
     L"<HorizontalLayout><Control width='50' visible='false'/><Control name='b' width='30'/></HorizontalLayout>",
     L"b", {0, 0, 30, 100}},
    {"a label without height is one line high",
     L"<VerticalLayout><Label name='l' text='x'/><Control/></VerticalLayout>",
     L"l", {0, 0, 200, 0}},  // height checked separately (font dependent)
    {"across a row a label or button without height takes the row's height, less its padding",
     L"<HorizontalLayout><Label width='50' text='x'/><Button name='b' width='40' text='y' padding='0,15,0,0'/></HorizontalLayout>",
     L"b", {50, 15, 90, 100}},
    {"across a row a fixed height still holds",
     L"<HorizontalLayout><Label name='l' width='50' height='16' padding='0,15,0,0' text='x'/></HorizontalLayout>",
     L"l", {0, 15, 50, 31}},
};

class LayoutTest : public ::testing::TestWithParam<GeometryCase> {
 protected:
  // Each row runs as a test of its own, so this is called again before each one; the windows need
  // the toolkit started first.
  void SetUp() override { ASSERT_TRUE(InitUI(UiBackendKind::Headless)); }
};

TEST_P(LayoutTest, PlacesTheControl) {
  const GeometryCase& c = GetParam();
  // Each row gets a fresh window, so no layout state carries over from one case to the next.
  XmlWnd wnd(std::wstring(L"<Window size='200,100'>") + c.body + L"</Window>");
  ASSERT_NE(wnd.Create(nullptr, L"layout", WS_POPUP, 0), nullptr) << c.what;
  RECT rc = uitest::GetRect(wnd, c.name);
  // The label's height is accepted between 11 and 29 pixels. Its bottom is then set to 0 so that
  // the shared comparison below still checks the other three sides.
  if (c.expected.bottom == 0) {
    EXPECT_GT(rc.Height(), 10) << c.what;
    EXPECT_LT(rc.Height(), 30) << c.what;
    rc.bottom = 0;
  }
  EXPECT_EQ(rc.left, c.expected.left) << c.what;
  EXPECT_EQ(rc.top, c.expected.top) << c.what;
  EXPECT_EQ(rc.right, c.expected.right) << c.what;
  EXPECT_EQ(rc.bottom, c.expected.bottom) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kCases));

// The leading control stretches and the trailing one is fixed at 129, so the button's right edge
// stays put and a change of width moves its left edge.
TEST(LayoutAutoWidth, AutomaticWidthFollowsTheTextWithinItsMaximum) {
  ASSERT_TRUE(InitUI(UiBackendKind::Headless));
  XmlWnd wnd(L"<Window size='400,50'><Font id='0' name='微软雅黑' size='12' default='true'/>"
             L"<HorizontalLayout><Control/>"
             L"<Button name='nick' autocalcwidth='true' maxwidth='280' textpadding='4,0,4,0' text='张三'/>"
             L"<Control width='129'/></HorizontalLayout></Window>");
  ASSERT_NE(wnd.Create(nullptr, L"auto", WS_POPUP, 0), nullptr);
  // The cast is unchecked: the control named nick has to remain a Button in the layout above.
  auto* nick = static_cast<CButtonUI*>(wnd.GetPaintManager().FindControl(L"nick"));
  const int shortWidth = uitest::GetRect(wnd, L"nick").Width();
  EXPECT_EQ(shortWidth, nick->MeasureText().cx);
  // The 8 is the text padding, 4 on the left and 4 on the right. Each glyph may take between 10
  // and 16 pixels, which leaves room for font differences.
  EXPECT_GT(shortWidth, 8 + 2 * 10);  // two CJK glyphs at 12 px plus padding
  EXPECT_LT(shortWidth, 8 + 2 * 16);
  // 400 - 129 = 271 is where the fixed control begins.
  EXPECT_EQ(uitest::GetRect(wnd, L"nick").right, 400 - 129);
  // Sixty such glyphs need far more than 280 pixels, so the maximum decides. It holds even though
  // only 271 pixels remain beside the fixed control.
  nick->SetText(std::wstring(60, L'长'));
  EXPECT_EQ(uitest::GetRect(wnd, L"nick").Width(), 280);
}

}  // namespace
