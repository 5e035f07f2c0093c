// Skinned windows end to end, headless: creation order, controls by name, clicks and
// selections, tabs, list rows through the notify pump, drops, keys, choosers and rendering.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/ui/render_window.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "tests/kit/ui/sample_window.h"

namespace {

// Gives each test a fresh headless SampleWnd built from the sample layout. The window object is a
// member and outlives the test body, so TearDown has to destroy the native window while the object
// still exists.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp makes gtest skip the test body, so no test runs against a window that failed
    // to open.
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
    ASSERT_TRUE(IsHeadlessUI());
    ASSERT_NE(wnd.Create(nullptr, L"sample", UI_WNDSTYLE_FRAME, 0), nullptr);
  }
  void TearDown() override {
    // Some tests close the window themselves, for example by clicking closebtn, so the handle is
    // checked before it is destroyed.
    if (IsWindow(wnd)) DestroyWindow(wnd);
  }
  bool Logged(const std::wstring& entry) const {
    // Matches a whole entry: "click:okbtn" is found, while "click:" alone is not.
    return std::find(wnd.log.begin(), wnd.log.end(), entry) != wnd.log.end();
  }
  SampleWnd wnd;
};

TEST_F(WindowTest, CreationInitNotificationsAndFinalMessageComeInOrder) {
  std::vector<std::wstring> finalLog;
  auto* other = new SampleWnd();
  // The test has no delete of its own for this window and does not touch other once it is closed.
  other->deleteOnFinal = true;
  // The result is compared after the window is gone, so it is read from a vector the test owns and
  // not from a member of other. The vector must outlive the window.
  other->finalLog = &finalLog;
  HWND hwnd = other->Create(wnd, L"other", UI_WNDSTYLE_FRAME, 0);
  ASSERT_TRUE(IsWindow(hwnd));
  RECT rc;
  GetClientRect(hwnd, &rc);
  EXPECT_EQ(rc.right, 400);  // the layout's size
  EXPECT_EQ(rc.bottom, 300);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  ASSERT_TRUE(uitest::Click(hwnd, L"okbtn"));
  ASSERT_TRUE(uitest::Click(hwnd, L"closebtn"));  // Close(7), posted
  // The close is only queued when Click returns, so messages have to run until the handle is dead.
  // Comparing the log earlier could miss the "final" entry.
  ASSERT_TRUE(uitest::WaitUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_EQ(finalLog, (std::vector<std::wstring>{L"create", L"init", L"click:okbtn", L"click:closebtn",
                                                 L"final"}));
}

TEST_F(WindowTest, UnknownNamesGiveNothing) {
  EXPECT_EQ(wnd.GetPaintManager().FindControl(L"nosuchcontrol"), nullptr);
  // An empty name must not match a control that simply has no name.
  EXPECT_EQ(wnd.GetPaintManager().FindControl(L""), nullptr);
  EXPECT_FALSE(uitest::Click(wnd, L"nosuchcontrol"));
  EXPECT_NE(wnd.GetPaintManager().FindControl(L"okbtn"), nullptr);
}

TEST_F(WindowTest, TypedLookupGivesTheControlOrFailsNamingWhatWasWrong) {
  CPaintManagerUI& pm = wnd.GetPaintManager();
  // The typed lookup returns the same object as the plain one, only with another static type.
  EXPECT_EQ(pm.FindControl<CButtonUI>(L"okbtn"), pm.FindControl(L"okbtn"));
  EXPECT_NE(pm.FindControl<CLabelUI>(L"okbtn"), nullptr);  // a button is a label
  EXPECT_NE(pm.FindControl<COptionUI>(L"page1"), nullptr);
  // A wrong type and a missing name both give null, and the message on stderr is what tells them
  // apart. It names the control, the window class and the type that was asked for.
  const struct {
    const wchar_t* name;
    bool asEdit;
    const char* message;
  } failures[] = {
      {L"okbtn", true, "control \"okbtn\" of window SampleWnd is a ButtonUI, not a CEditUI"},
      {L"nosuchcontrol", false, "window SampleWnd has no control \"nosuchcontrol\" (looked up as COptionUI)"},
  };
  for (const auto& f : failures) {
    ::testing::internal::CaptureStderr();
    // The wanted type is a template argument and cannot come from the table directly, so asEdit
    // chooses between the two instantiations.
    const bool null = f.asEdit ? pm.FindControl<CEditUI>(f.name) == nullptr
                               : pm.FindControl<COptionUI>(f.name) == nullptr;
    // This ends the capture begun for the same row, so err holds the output of one lookup and no
    // text from the row before.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(null) << f.message;
    EXPECT_NE(err.find(f.message), std::string::npos) << err;
  }
  CControlUI* tab1 = pm.FindControl(L"tab1");
  // The search covers what lies below tab1, not the whole window. That is why okbtn, which the
  // window does have, gives null two lines further down.
  EXPECT_NE(pm.FindSubControlByName<CListUI>(tab1, L"rowlist"), nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pm.FindSubControlByName<CListUI>(tab1, L"okbtn"), nullptr);  // in another tab
  ::testing::internal::GetCapturedStderr();
}

#ifdef KIT_UI_THREAD_CHECKS
TEST_F(WindowTest, UsingAWindowFromAWorkerThreadStopsWithAClearMessage) {
  // In this style gtest starts the test program again for each death test instead of only forking,
  // which is the dependable choice when threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handle and the label are fetched on the interface thread, so the call inside each worker
  // is the one thing that can trip the check.
  HWND hwnd = wnd;
  auto* title = wnd.GetPaintManager().FindControl<CLabelUI>(L"title");
  // The join belongs to the tested statement: without it the statement could end before the worker
  // had made its call.
  EXPECT_DEATH(std::thread([&] { ShowWindow(hwnd, SW_HIDE); }).join(),
               "ShowWindow.*called from a thread other than the interface thread");
  // The pattern has to match only a part of the message, so the name of the refused call can be
  // left out.
  EXPECT_DEATH(std::thread([&] { title->SetText(L"x"); }).join(), "other than the interface thread");
  // What workers may do stays allowed.
  std::thread([&] {
    EXPECT_TRUE(IsWindow(hwnd));
    // Posting only queues a message for the interface thread, which is how a worker can hand work
    // over.
    EXPECT_TRUE(PostMessage(hwnd, WM_USER, 0, 0));
  }).join();
}
#endif

TEST_F(WindowTest, ClicksReachOnClickOnlyForShownEnabledControls) {
  EXPECT_TRUE(uitest::Click(wnd, L"okbtn"));
  EXPECT_TRUE(Logged(L"click:okbtn"));
  // Drops "create", "init" and the first click, so that the empty log at the end speaks for the
  // refused clicks alone.
  wnd.log.clear();
  wnd.GetPaintManager().FindControl(L"okbtn")->SetEnabled(false);
  // The result is left unchecked here; what counts for a disabled button is that nothing reaches
  // the log.
  uitest::Click(wnd, L"okbtn");
  // Enabled again before it is hidden, so that being hidden is the one reason left for the next
  // click to fail.
  wnd.GetPaintManager().FindControl(L"okbtn")->SetEnabled(true);
  wnd.GetPaintManager().FindControl(L"okbtn")->SetVisible(false);
  EXPECT_FALSE(uitest::Click(wnd, L"okbtn"));
  EXPECT_FALSE(uitest::Click(wnd, L"floatbtn"));  // on a tab that is not shown
  EXPECT_TRUE(wnd.log.empty());
}

TEST_F(WindowTest, OptionGroupKeepsOneSelectedAndReportsTheNewOne) {
  EXPECT_TRUE(uitest::IsSelected(wnd, L"page0"));
  // Select works through a click: the log at the end has "click:page2" just before "select:page2".
  ASSERT_TRUE(uitest::Select(wnd, L"page2"));
  EXPECT_FALSE(uitest::IsSelected(wnd, L"page0"));
  EXPECT_FALSE(uitest::IsSelected(wnd, L"page1"));
  ASSERT_TRUE(uitest::Select(wnd, L"page1"));
  EXPECT_FALSE(uitest::IsSelected(wnd, L"page2"));
  // A second click on the selected option changes nothing.
  uitest::Click(wnd, L"page1");
  EXPECT_TRUE(uitest::IsSelected(wnd, L"page1"));
  // The whole log is compared, which also shows what is absent: page0 being selected at the start
  // adds no entry, and the repeated click on page1 adds a "click" without a "select".
  EXPECT_EQ(wnd.log, (std::vector<std::wstring>{L"create", L"init", L"click:page2", L"select:page2",
                                                L"click:page1", L"select:page1", L"click:page1"}));
}

TEST_F(WindowTest, TabLayoutShowsOnlyTheSelectedItem) {
  // A static_cast keeps null as null, so the check that follows still catches a missing control.
  auto* tabs = static_cast<CTabLayoutUI*>(wnd.GetPaintManager().FindControl(L"pagetabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_TRUE(uitest::IsVisible(wnd, L"okbtn"));
  EXPECT_FALSE(uitest::IsVisible(wnd, L"progress"));
  // Item 2 holds both progress and floatbtn, so one selection hides okbtn and makes the other two
  // reachable.
  ASSERT_TRUE(tabs->SelectItem(2));
  EXPECT_FALSE(uitest::IsVisible(wnd, L"okbtn"));
  EXPECT_TRUE(uitest::IsVisible(wnd, L"progress"));
  EXPECT_TRUE(uitest::Click(wnd, L"floatbtn"));
  // An index that is refused must leave the current selection alone, hence the check for 2 below.
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_EQ(tabs->GetCurSel(), 2);
}

class RowPump : public CNotifyPump {
 public:
  // The button has the same name in every row, so the row's name is added: button, its box, then
  // the row, giving "file_action@row2". A sender with fewer than two ancestors would make this
  // chain dereference null.
  void OnClick(TNotifyUI& msg) override { clicks.push_back(msg.pSender->GetName() + L"@" + msg.pSender->GetParent()->GetParent()->GetName()); }
  std::vector<std::wstring> clicks;
};

TEST_F(WindowTest, RowsBuiltAtRunTimeAreFoundAndClickedThroughTheNotifyPump) {
  RowPump pump;
  // Once the pump is registered as "rows", clicks on the row buttons end up in pump.clicks and not
  // in wnd.log. Both sides are checked below.
  ASSERT_TRUE(wnd.AddVirtualWnd(L"rows", &pump));
  // The list is on item 1, and clicks do not reach controls on a tab that is not shown.
  static_cast<CTabLayoutUI*>(wnd.GetPaintManager().FindControl(L"pagetabs"))->SelectItem(1);
  auto* list = static_cast<CListUI*>(wnd.GetPaintManager().FindControl(L"rowlist"));
  ASSERT_NE(list, nullptr);
  for (int i = 1; i <= 3; ++i) {
    CDialogBuilder builder;
    // Null if the layout fails to build or its root is some other kind of control; the assert
    // covers both.
    auto* row = dynamic_cast<CListContainerElementUI*>(
        builder.Create(L"row.xml", nullptr, nullptr, &wnd.GetPaintManager()));
    ASSERT_NE(row, nullptr);
    row->SetName(L"row" + std::to_wstring(i));
    const wchar_t* cells[] = {L"id", L"name", L"action"};
    for (const wchar_t* cell : cells) {
      // The box around each cell adds the level that RowPump::OnClick relies on when it takes the
      // parent of the parent as the row.
      auto* box = new CHorizontalLayoutUI();
      // Making one side a std::wstring compares the text; two plain literals would compare
      // addresses. Both branches fit CLabelUI*, because a button is a label.
      auto* label = cell == std::wstring(L"action") ? new CButtonUI() : new CLabelUI();
      // Names repeat from row to row, so a cell has to be looked up through its row and not
      // through the window.
      label->SetName(std::wstring(L"file_") + cell);
      label->SetText(std::wstring(cell) + std::to_wstring(i));
      box->Add(label);
      row->Add(box);
    }
    ASSERT_TRUE(list->Add(row));
  }
  EXPECT_EQ(list->GetCount(), 3);
  // Row indexes start at 0: 1 means row2, and 3 is one past the last of the three rows.
  CControlUI* button = uitest::FindInRow(wnd, L"rowlist", 1, L"file_action");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(uitest::FindInRow(wnd, L"rowlist", 3, L"file_action"), nullptr);
  // The rows were added after the window was created, so the layout is brought up to date before
  // positions are read.
  wnd.GetPaintManager().UpdateLayout();
  // Cells sit under their header columns; the hidden ID column takes no room.
  RECT name = uitest::FindInRow(wnd, L"rowlist", 1, L"file_name")->GetPos();
  RECT action = button->GetPos();
  EXPECT_EQ(name.Width(), 200);
  // The action cell starts where the 200 pixel name cell ends, with no gap between the columns.
  EXPECT_EQ(action.left, name.right);
  EXPECT_EQ(action.Width(), 100);
  // The second row's button, clicked through real mouse messages at its place.
  ASSERT_TRUE(uitest::Click(button));
  EXPECT_EQ(pump.clicks, std::vector<std::wstring>{L"file_action@row2"});
  // rfind with position 0 tests for a prefix. The count turns into a bool, so a single click entry
  // in the window's own log fails the check.
  EXPECT_FALSE(std::count_if(wnd.log.begin(), wnd.log.end(), [](auto& e) { return e.rfind(L"click:", 0) == 0; }));
  // Removing index 0 takes out row1, and row2 moves up into its place.
  ASSERT_TRUE(list->RemoveAt(0));
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetItemAt(0)->GetName(), L"row2");
}

TEST_F(WindowTest, GifPlaysWhileShownAndStopsWhenHidden) {
  auto* tabs = static_cast<CTabLayoutUI*>(wnd.GetPaintManager().FindControl(L"pagetabs"));
  auto* gif = static_cast<CGifAnimUI*>(wnd.GetPaintManager().FindControl(L"spinner"));
  ASSERT_NE(gif, nullptr);
  EXPECT_FALSE(gif->IsPlaying());  // its tab is not shown
  tabs->SelectItem(2);
  EXPECT_TRUE(gif->IsPlaying());
  // Moves the driver's clock in steps of 10 ms, for one second at most, and stops as soon as the
  // frame changes, so the test does not depend on the exact frame delay.
  for (int i = 0; i < 100 && gif->GetFrame() == 0; ++i) uitest::AdvanceTime(std::chrono::milliseconds(10));
  EXPECT_EQ(gif->GetFrame(), 1);
  tabs->SelectItem(0);
  EXPECT_FALSE(gif->IsPlaying());
  // Hiding also rewinds: the animation goes back from frame 1 to frame 0.
  EXPECT_EQ(gif->GetFrame(), 0);
}

TEST_F(WindowTest, EditsTakeTypedTextUnlessReadOnly) {
  std::vector<std::wstring> changed;
  struct Watch : INotifyUI {
    std::vector<std::wstring>* out;
    void Notify(TNotifyUI& msg) override {
      // Other notifications come through here as well, so they are filtered out by type.
      if (msg.sType == DUI_MSGTYPE_TEXTCHANGED) out->push_back(msg.pSender->GetText());
    }
  } watch;
  // Must be set before the notifier is added, because Notify dereferences out without a check.
  watch.out = &changed;
  wnd.GetPaintManager().AddNotifier(&watch);
  EXPECT_FALSE(uitest::TypeText(wnd, L"pathedit", L"/home"));  // read-only
  static_cast<CEditUI*>(wnd.GetPaintManager().FindControl(L"pathedit"))->SetReadOnly(false);
  EXPECT_TRUE(uitest::TypeText(wnd, L"pathedit", L"/home/用户"));
  EXPECT_EQ(uitest::GetText(wnd, L"pathedit"), L"/home/用户");
  // One entry in all: the refused attempt reports nothing, and the accepted text is reported once
  // as a whole, not character by character.
  EXPECT_EQ(changed, std::vector<std::wstring>{L"/home/用户"});
  // watch is a local and ends before the fixture's window does, so it has to be taken off the list
  // first.
  wnd.GetPaintManager().RemoveNotifier(&watch);
}

TEST_F(WindowTest, LongListsScrollByWheelAndThumb) {
  static_cast<CTabLayoutUI*>(wnd.GetPaintManager().FindControl(L"pagetabs"))->SelectItem(1);
  auto* list = static_cast<CListUI*>(wnd.GetPaintManager().FindControl(L"rowlist"));
  // Twenty rows are meant to overflow the list's body; without overflow there would be nothing to
  // scroll.
  for (int i = 0; i < 20; ++i) {
    CDialogBuilder builder;
    CControlUI* row = builder.Create(L"row.xml", nullptr, nullptr, &wnd.GetPaintManager());
    ASSERT_NE(row, nullptr);
    row->SetName(L"row" + std::to_wstring(i));
    list->Add(row);
  }
  // Taken before scrolling, so the wheel check compares a distance and does not depend on where
  // the list sits.
  const int top = uitest::GetRect(wnd, L"row0").top;
  ASSERT_TRUE(uitest::Wheel(wnd, L"row3", -1));  // towards the user: content moves up
  EXPECT_EQ(uitest::GetRect(wnd, L"row0").top, top - 60);
  // Drag the thumb to the bottom: the last row ends where the list's body ends.
  CListBodyUI* body = list->GetList();
  // The scroll bar is taken as the rightmost 6 pixels of the body, and x runs down its middle.
  const RECT bar{body->GetPos().right - 6, body->GetPos().top, body->GetPos().right, body->GetPos().bottom};
  const int x = bar.left + 3;
  // The press has to land on the thumb, which after one wheel step still covers the point 25
  // pixels below the top of the bar.
  SendMessage(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, bar.top + 25));
  // The pointer goes 200 pixels past the end of the bar, so the position must stop at
  // GetScrollRange instead of following it.
  SendMessage(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, bar.bottom + 200));
  SendMessage(wnd, WM_LBUTTONUP, 0, MAKELPARAM(x, bar.bottom + 200));
  EXPECT_EQ(uitest::GetRect(wnd, L"row19").bottom, body->GetPos().bottom);
  EXPECT_EQ(body->GetScrollPos(), body->GetScrollRange());
}

TEST_F(WindowTest, CustomControlsComeFromTheBuilderCallback) {
  // The cast tests the run-time type: a control of another class under the name "avatar" would
  // give null too.
  EXPECT_NE(dynamic_cast<AvatarUI*>(wnd.GetPaintManager().FindControl(L"avatar")), nullptr);
}

TEST_F(WindowTest, DropsKeysAndChoosersReachTheWindow) {
  uitest::DropFiles(wnd, {L"/tmp/a.png"});
  EXPECT_FALSE(Logged(L"drop:/tmp/a.png"));  // not accepting drops yet
  DragAcceptFiles(wnd, true);
  uitest::DropFiles(wnd, {L"/tmp/a.png", L"/tmp/图片.jpg"});
  EXPECT_TRUE(Logged(L"drop:/tmp/a.png"));
  EXPECT_TRUE(Logged(L"drop:/tmp/图片.jpg"));
  uitest::PressKey(wnd, VK_ESCAPE);
  // The entry carries the numeric key code, so the expected text is built from VK_ESCAPE.
  EXPECT_TRUE(Logged(L"key:" + std::to_wstring(VK_ESCAPE)));
  EXPECT_TRUE(IsWindow(wnd));  // Escape alone closes nothing

  ChooserRequest request;
  request.mode = ChooserMode::OpenFiles;
  request.filters = {{L"图片", {L"*.png", L"*.jpg"}}};
  std::vector<std::wstring> chosen;
  // Without a queued answer the headless chooser returns false at once instead of waiting for a
  // user.
  EXPECT_FALSE(ChooseFilesDialog(wnd, request, chosen));  // nothing queued: cancelled
  uitest::AnswerNextChooser({L"/tmp/x.png", L"/tmp/y.png"});
  ASSERT_TRUE(ChooseFilesDialog(wnd, request, chosen));
  EXPECT_EQ(chosen, (std::vector<std::wstring>{L"/tmp/x.png", L"/tmp/y.png"}));
  uitest::CancelNextChooser();
  EXPECT_FALSE(ChooseFilesDialog(wnd, request, chosen));
  // The result is tested before it is dereferenced in the next line.
  ASSERT_TRUE(uitest::LastChooserRequest());
  // The request reaches the chooser with its filters intact; pattern 1 is the second one of the
  // first filter.
  EXPECT_EQ(uitest::LastChooserRequest()->filters[0].patterns[1], L"*.jpg");
}

TEST_F(WindowTest, ShowingAnotherWindowTakesTheFocusAway) {
  SampleWnd popup;
  popup.Create(wnd, L"popup", UI_WNDSTYLE_FRAME, 0);
  SetFocus(wnd);
  // Cleared after the focus is set, so a "killfocus" found later can only come from showing the
  // popup.
  wnd.log.clear();
  popup.ShowWindow(true);
  EXPECT_EQ(GetFocus(), popup.GetHWND());
  EXPECT_TRUE(Logged(L"killfocus"));
}

TEST_F(WindowTest, ChildWindowsSitInTheirParentAndGoWithIt) {
  std::vector<std::wstring> childLog;
  auto* child = new SampleWnd();
  child->deleteOnFinal = true;
  child->finalLog = &childLog;
  // The last four arguments are the place inside the parent, 50,40, and the size, 200 by 150.
  HWND hwnd = child->Create(wnd, L"child", UI_WNDSTYLE_CHILD, 0, 50, 40, 200, 150);
  ASSERT_TRUE(IsWindow(hwnd));
  // Only the parent is moved; the child's screen position has to follow from it.
  MoveWindow(wnd, 300, 200, 400, 300);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // Left is 300 + 50 and top 200 + 40; right and bottom add the child's size, 350 + 200 and 240 +
  // 150.
  EXPECT_EQ(rc, (RECT{350, 240, 550, 390}));  // the parent's origin plus its place
  EXPECT_EQ(GetParent(hwnd), wnd.GetHWND());
  // The driver finds and clicks controls of child windows through the parent.
  ASSERT_TRUE(uitest::Click(wnd, L"closebtn"));  // the parent's own button comes first
  EXPECT_TRUE(uitest::WaitUntil([&] { return !IsWindow(wnd); }));
  EXPECT_FALSE(IsWindow(hwnd));
  ASSERT_FALSE(childLog.empty());
  // The child gets its own final message when the parent goes, and it comes last.
  EXPECT_EQ(childLog.back(), L"final");
}

TEST_F(WindowTest, RenderingDrawsVisibleChildWindowsAtTheirPlace) {
  SampleWnd child;
  child.Create(wnd, L"child", UI_WNDSTYLE_CHILD, 0, 100, 100, 120, 60);
  auto titleBarAt = [&](int x, int y) {
    // Renders afresh on each call, so the second check sees the effect of hiding the child.
    cairo_surface_t* surface = RenderWindowToSurface(wnd);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are stride bytes apart, which may be more than width * 4. The pixel is copied out here
    // because the data belongs to the surface destroyed next.
    const auto p = *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
    cairo_surface_destroy(surface);
    return p == 0xFF2e343du;
  };
  // The child starts at 100,100, so this point lies 10 pixels inside its top left corner.
  EXPECT_TRUE(titleBarAt(110, 110));  // the child's own title bar, over the parent's body
  ShowWindow(child, SW_HIDE);
  EXPECT_FALSE(titleBarAt(110, 110));
}

TEST_F(WindowTest, IconsComeFromPackagePicturesOrPictureFiles) {
  const auto png = std::filesystem::temp_directory_path() / "kit_ui_icon.png";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  const auto text = std::filesystem::temp_directory_path() / "kit_ui_icon.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is read as an icon.
  std::ofstream(text) << "not a picture";
  EXPECT_TRUE(wnd.SetIcon(L"IMG/btn.png"));
  // The same call takes a full path to a file outside the package.
  EXPECT_TRUE(wnd.SetIcon(png.wstring()));
  EXPECT_TRUE(SetWindowIconFromFile(wnd, png.wstring()));
  EXPECT_FALSE(wnd.SetIcon(L"img\\nosuch.png"));
  // This file exists but holds no picture; the next check covers a path that does not exist.
  EXPECT_FALSE(SetWindowIconFromFile(wnd, text.wstring()));
  EXPECT_FALSE(SetWindowIconFromFile(wnd, L"/nonexistent/icon.png"));
  SampleWnd child;
  child.Create(wnd, L"child", UI_WNDSTYLE_CHILD, 0, 0, 0, 50, 50);
  EXPECT_FALSE(SetWindowIconFromFile(child, png.wstring()));  // only top-level windows have icons
  std::filesystem::remove(png);
  std::filesystem::remove(text);
}

TEST_F(WindowTest, MinimisingAndRestoringSetAndClearTheIconicState) {
  EXPECT_FALSE(IsIconic(wnd));
  ShowWindow(wnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(wnd));
  // Restoring goes through the system command message instead of ShowWindow, so both routes are
  // covered.
  SendMessage(wnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(wnd));
}

TEST_F(WindowTest, RendersOffScreenAtTheLayoutSize) {
  const auto path = std::filesystem::temp_directory_path() / "kit_ui_sample.png";
  ASSERT_TRUE(RenderWindowToPng(wnd, path.string()));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // cairo returns a surface object even when reading fails, so the status has to be checked and
  // not the pointer.
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 400);
  EXPECT_EQ(cairo_image_surface_get_height(png), 300);
  auto pixel = [&](int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(png);
    return *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(png) + x * 4);
  };
  EXPECT_EQ(pixel(200, 15), 0xFF2e343du);  // title bar colour
  // The top byte is the alpha value; below 255 means that the corner is at least partly
  // transparent.
  EXPECT_LT(pixel(0, 0) >> 24, 255u);      // cut by the round corner
  RECT ok = uitest::GetRect(wnd, L"okbtn");
  // Sampled 2 pixels inside the button's corner, so the result comes from its picture and not from
  // the background around it.
  EXPECT_EQ(pixel(ok.left + 2, ok.top + 2), 0xFF3a7bd5u);  // normal frame of the button picture
  cairo_surface_destroy(png);
  std::filesystem::remove(path);
}

}  // namespace
