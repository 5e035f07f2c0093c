// The batch page inside the real main window, headless, against a real pelornocr-server: adding
// pictures by chooser, folder and drop, the 100-picture limit, refused files, row numbers,
// removing and cancelling, starting all, failures and retries, clearing, and the sign-in gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/account/account_records.h"
#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/imaging/picture_prep.h"
#include "client/pages/failure_messages.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/ui/message_dialogs.h"
#include "kit/ui/test_driver.h"
#include "kit/win/encoding.h"
#include "tests/client/main/main_test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scanned_pdf.h"
#include "tests/support/test_pictures.h"
#include "tests/support/text_picture.h"

namespace fs = std::filesystem;
using namespace maintest;
using namespace std::chrono_literals;

namespace {

constexpr wchar_t kList[] = L"BatchOCR_List";
const std::wstring kLimit = L"您添加的文件已超过上限，最多可添加100张！";
const std::wstring kUnsupported = L"很抱歉，不支持该文件格式！";
const std::wstring kDamaged = L"很抱歉，该文件已损坏！";

std::wstring Wide(const fs::path& path) { return Utf8ToWide(path.string()); }

// Keeps the order given, which the tests rely on when they compare rows with the paths they added.
std::vector<std::wstring> Wide(const std::vector<fs::path>& paths) {
  std::vector<std::wstring> wide;
  for (const fs::path& path : paths) wide.push_back(Wide(path));
  return wide;
}

// Runs act, reading and confirming every message dialog it shows; their texts in order.
std::vector<std::wstring> DialogsDuring(const std::function<void()>& act, HWND owner) {
  // Shared between this function and the handler, which stays registered after act() has returned.
  struct Answerer {
    bool open = true;
    std::vector<std::wstring> texts;
  };
  auto answerer = std::make_shared<Answerer>();
  // The handler refers to itself by reference in order to register itself again, so it must not
  // outlive this function. That is why the last registration is used up below before returning.
  std::function<void(HWND)> answer = [answerer, &answer](HWND dlg) {
    if (answerer->open) {
      answerer->texts.push_back(uitest::GetText(dlg, L"msgtext"));
      // Registered again before the click, since confirming one dialog may bring up the next at
      // once, and that one needs an answer too.
      uitest::OnNextModal(answer);
    }
    uitest::Click(dlg, L"msgconfirmbtn");
  };
  uitest::OnNextModal(answer);
  act();
  // The answer still waiting is used up by a dialog of our own.
  answerer->open = false;
  // With open false the handler only confirms: it records nothing and does not register again. The
  // dialog shown here thus leaves no answer behind for a later one, which would otherwise be
  // confirmed unseen.
  ShowMessage(owner, L"", L"");
  return answerer->texts;
}

// A small picture with text that recognises reliably, or a blank one.
fs::path TextPicture(const fs::path& folder, const std::string& name, const std::vector<std::string>& lines) {
  const fs::path picture = folder / (name + ".png");
  // The minimum size keeps pictures with little or no text from being tiny; an empty list of lines
  // gives the blank picture.
  EXPECT_TRUE(RenderTextPicture(picture, lines, {.minWidth = 200, .minHeight = 120}));
  return picture;
}

// A picture with many lines of text: its recognition takes several of the queue's polls.
fs::path LongPicture(const fs::path& folder, const std::string& name) {
  std::vector<std::string> lines;
  // Each line carries the picture's name and a number, so the start of a result tells which
  // picture it came from.
  for (int i = 1; i <= 24; ++i) lines.push_back(name + " line " + std::to_string(i) + " of the long page");
  return TextPicture(folder, name, lines);
}

// count copies of one blank picture in folder, named 000.png, 001.png, ...
std::vector<fs::path> BlankPictures(const fs::path& folder, int count) {
  // Only one picture is rendered and the rest are copies, which keeps 150 of them cheap. The
  // folder must not hold these names yet, because copy_file fails on an existing target.
  const fs::path first = TextPicture(folder, "000", {});
  std::vector<fs::path> pictures{first};
  for (int i = 1; i < count; ++i) {
    char name[16];
    // Three digits make the order by name the same as the order by number, which the folder limits
    // below depend on.
    std::snprintf(name, sizeof name, "%03d.png", i);
    fs::copy_file(first, folder / name);
    pictures.push_back(folder / name);
  }
  return pictures;
}

// Each test gets its own main window, opened on the batch page, and a fresh folder. The helpers
// that click or drop return the texts of the dialogs shown meanwhile, so an empty result means
// that the page said nothing. The row helpers find a control by row and name and read what a user
// would see, not the page's inner state.
class BatchPage : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = OpenMainWindow();
    ASSERT_TRUE(IsWindow(*wnd));
    page = wnd->BatchPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(uitest::Select(*wnd, L"batchocropt"));
    folder = NewFolder("batch");
  }
  void TearDown() override {
    // Jobs still pending are waited for first, so none of them runs on into the next test or
    // reports to a window that is gone.
    WaitForQueue();
    CloseMainWindow(wnd);
  }

  static void WaitForQueue() {
    // A queue that does not empty within 120 seconds marks the test as failed but lets it go on,
    // so the window is still closed.
    EXPECT_TRUE(uitest::WaitUntil([] { return g_convertTaskMgr->PendingCount() == 0; }, 120s));
  }
  // Adds through the multi-file chooser; the texts of the dialogs it showed.
  std::vector<std::wstring> Choose(const std::vector<fs::path>& paths) {
    // The answer has to be set before the click, because the chooser opens and is answered while
    // the click is being handled.
    uitest::AnswerNextChooser(Wide(paths));
    return DialogsDuring([&] { EXPECT_TRUE(uitest::Click(*wnd, L"addfilebtn")); }, *wnd);
  }
  std::vector<std::wstring> Drop(const std::vector<fs::path>& paths) {
    return DialogsDuring([&] { uitest::DropFiles(*wnd, Wide(paths)); }, *wnd);
  }
  std::vector<std::wstring> Click(const std::wstring& name) {
    return DialogsDuring([&] { EXPECT_TRUE(uitest::Click(*wnd, name)); }, *wnd);
  }
  std::vector<std::wstring> ClickInRow(int row, const std::wstring& name) {
    CControlUI* control = InRow(row, name);
    EXPECT_NE(control, nullptr) << "row " << row << " " << WideToUtf8(name);
    return DialogsDuring([&] { uitest::Click(control); }, *wnd);
  }

  int Rows() const { return page->List()->GetCount(); }
  // Gives null when the row has no such control; Shows() and IsEnabled() turn that into false.
  CControlUI* InRow(int row, const std::wstring& name) const { return uitest::FindInRow(*page, kList, row, name); }
  bool Shows(int row, const std::wstring& name) const {
    CControlUI* control = InRow(row, name);
    return control && control->IsVisible();
  }
  std::vector<std::wstring> Column(const std::wstring& name) const {
    std::vector<std::wstring> texts;
    for (int row = 0; row < Rows(); ++row) texts.push_back(InRow(row, name)->GetText());
    return texts;
  }
  // The look of a row, from its state cell and buttons.
  std::string Look(int row) const {
    // The checks run from the top and the first match wins. Each asks for a visible state cell
    // together with the buttons that belong to it, so a row whose parts disagree reads as "other"
    // and fails the comparison.
    if (Shows(row, L"file_unconver") && Shows(row, L"file_start") && IsEnabled(row, L"file_start")) return "new";
    if (Shows(row, L"file_wait") && !IsEnabled(row, L"file_start")) return "waiting";
    if (Shows(row, L"file_progress") && !IsEnabled(row, L"file_del")) return "running";
    if (Shows(row, L"file_convered") && Shows(row, L"file_open")) return "done";
    if (Shows(row, L"file_converfail") && Shows(row, L"file_retry") && IsEnabled(row, L"file_del")) return "failed";
    return "other";
  }
  std::vector<std::string> Looks() const {
    std::vector<std::string> looks;
    for (int row = 0; row < Rows(); ++row) looks.push_back(Look(row));
    return looks;
  }
  bool IsEnabled(int row, const std::wstring& name) const {
    CControlUI* control = InRow(row, name);
    return control && control->IsEnabled();
  }
  // Also read on rows that are no longer running: a finished one keeps 100 and a failed one goes
  // back to 0.
  int Progress(int row) const { return dynamic_cast<CProgressUI*>(InRow(row, L"file_progress"))->GetValue(); }
  // New rows count as settled, because a batch that is stopped or refused leaves them untouched.
  // The queue has to be empty as well, as a row may show its result before its job has left the
  // queue.
  bool Settled() const {
    for (int row = 0; row < Rows(); ++row)
      if (Look(row) != "done" && Look(row) != "failed" && Look(row) != "new") return false;
    return g_convertTaskMgr->PendingCount() == 0;
  }
  // All four go together: no rows, the list hidden, the large select button shown in its place and
  // the start button disabled.
  bool EmptyState() const {
    return Rows() == 0 && !page->List()->IsVisible() && uitest::IsVisible(*wnd, L"batchselectpicbtn") &&
           !uitest::IsEnabled(*wnd, L"batchconvertbtn");
  }

  std::unique_ptr<TestMainWnd> wnd;
  // Obtained from wnd in SetUp() and meant to be used only while that window is open.
  BatchOCRWnd* page = nullptr;
  fs::path folder;
};

TEST_F(BatchPage, AddsPicturesChosenOneByOneAndByFolderWithTheirSizes) {
  EXPECT_TRUE(EmptyState());
  uitest::CancelNextChooser();
  // Cancelling brings no dialog and leaves the page in its empty state.
  EXPECT_TRUE(Click(L"batchselectpicbtn").empty());
  EXPECT_TRUE(EmptyState());
  const fs::path a = TextPicture(folder, "a", {"Alpha"});
  const fs::path b = TextPicture(folder, "b", {"Beta", "Gamma"});
  uitest::AnswerNextChooser({Wide(a), Wide(b)});
  EXPECT_TRUE(Click(L"batchselectpicbtn").empty());
  EXPECT_EQ(uitest::LastChooserRequest()->title, L"选择文件");
  EXPECT_EQ(uitest::LastChooserRequest()->mode, ChooserMode::OpenFiles);
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"2"}));
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"a.png", L"b.png"}));
  // Worked out from the file on disk with the client's own formatter, so the check does not depend
  // on how large the renderer makes the picture.
  EXPECT_EQ(InRow(1, L"file_size")->GetText(), FormatSizeText(static_cast<double>(fs::file_size(b))));
  EXPECT_EQ(InRow(0, L"pic_size")->GetText(), GetPictureSizeText(Wide(a)));
  EXPECT_EQ(Looks(), (std::vector<std::string>{"new", "new"}));
  EXPECT_TRUE(page->List()->IsVisible());
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"batchselectpicbtn"));
  EXPECT_TRUE(uitest::IsEnabled(*wnd, L"batchconvertbtn"));
  // The hidden id keeps counting while the shown number follows the rows.
  EXPECT_EQ(std::stoi(InRow(1, L"file_id")->GetText()), std::stoi(InRow(0, L"file_id")->GetText()) + 1);

  // A folder: its pictures and those of its sub-folders; other files are not looked at.
  const fs::path scans = NewFolder("scans");
  TextPicture(scans, "c", {"Delta"});
  fs::create_directories(scans / "inner");
  TextPicture(scans / "inner", "d", {"Epsilon"});
  std::ofstream(scans / "notes.txt") << "not a picture";
  uitest::AnswerNextChooser({Wide(scans)});
  EXPECT_TRUE(Click(L"addfolderbtn").empty());
  EXPECT_EQ(uitest::LastChooserRequest()->mode, ChooserMode::Folder);
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
  std::vector<std::wstring> names = Column(L"file_name");
  // The first two rows must stay in place. Only those from the folder are sorted, since the order
  // between a folder and its sub-folder is not settled here.
  std::sort(names.begin() + 2, names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.png", L"b.png", L"c.png", L"d.png"}));

  // A cancelled chooser changes nothing.
  uitest::CancelNextChooser();
  EXPECT_TRUE(Click(L"addfolderbtn").empty());
  EXPECT_EQ(Rows(), 4);
}

// What lies first in a drop decides how all of it is treated. The same folder is searched for
// pictures when it leads, and is refused like an unsupported file when it follows a picture.
TEST_F(BatchPage, DropsTakeAFolderFirstOrElseEveryItem) {
  const fs::path dropped = NewFolder("dropped");
  TextPicture(dropped, "in-folder", {"Folder"});
  const fs::path loose = TextPicture(folder, "loose", {"Loose"});
  const fs::path other = TextPicture(folder, "other", {"Other"});

  // A folder first: only its pictures, the file after it is not taken.
  EXPECT_TRUE(Drop({dropped, loose}).empty());
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"in-folder.png"}));
  // A file first: every item goes to the page, which refuses the folder and takes the files.
  EXPECT_EQ(Drop({loose, dropped, other}), (std::vector<std::wstring>{kUnsupported}));
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"in-folder.png", L"loose.png", L"other.png"}));
  // A folder without pictures adds nothing and says so.
  EXPECT_EQ(Drop({NewFolder("empty")}), (std::vector<std::wstring>{L"该文件夹中没有找到图片！"}));
  EXPECT_EQ(Rows(), 3);
  // Drops on the single page do not reach the list.
  ASSERT_TRUE(uitest::Select(*wnd, L"singleocropt"));
  // The drop goes to the same window, but with the single page in front it belongs to that page.
  uitest::DropFiles(*wnd, {Wide(other)});
  EXPECT_EQ(Rows(), 3);
}

TEST_F(BatchPage, RefusesUnsupportedAndDamagedFilesAndTakesTheRest) {
  const fs::path good = TextPicture(folder, "good", {"Good"});
  const fs::path notes = folder / "notes.txt";
  std::ofstream(notes) << "text";
  const fs::path broken = folder / "broken.png";
  std::ofstream(broken) << "not a png at all";
  const fs::path later = TextPicture(folder, "later", {"Later"});
  // One message for all of them.
  EXPECT_EQ(Choose({notes, good, broken, folder / "missing.jpg", later}),
            (std::vector<std::wstring>{L"很抱歉，有3个文件格式不支持或已损坏，未能添加：notes.txt、broken.png、missing.jpg"}));
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"good.png", L"later.png"}));
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"2"}));
  // Nothing taken: the page stays as it was.
  EXPECT_EQ(Choose({notes}), (std::vector<std::wstring>{kUnsupported}));
  EXPECT_EQ(Rows(), 2);
}

// before is how many pictures the list holds, adding how many are then chosen, after the rows
// expected, and message whether the limit is told.
struct LimitCase {
  const char* what;
  int before;
  int adding;
  int after;
  bool message;
};

// The message comes whenever an addition brings the list to 100 or finds it there, even if
// everything fitted: 98 + 2 is told, 95 + 3 is not. From a larger choice the pictures that still
// fit are taken, in order.
TEST_F(BatchPage, KeepsAtMostOneHundredPictures) {
  const std::vector<fs::path> pictures = BlankPictures(folder, 150);
  const LimitCase cases[] = {
      {"99 + 2: the first is taken, then the limit is told", 99, 2, 100, true},
      {"98 + 2: filled to exactly 100, the limit is told", 98, 2, 100, true},
      {"95 + 3: below the limit, nothing is told", 95, 3, 98, false},
      {"100 + 1: nothing is taken", 100, 1, 100, true},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list, so the counts in the table hold on their own.
    ASSERT_TRUE(Click(L"clearlistbtn").empty());
    Choose({pictures.begin(), pictures.begin() + c.before});
    ASSERT_EQ(Rows(), c.before);
    // Taken from index 100 on, beyond all those a case puts in first, so the row checked below can
    // only come from this second choice.
    const std::vector<fs::path> adding(pictures.begin() + 100, pictures.begin() + 100 + c.adding);
    EXPECT_EQ(Choose(adding), c.message ? std::vector<std::wstring>{kLimit} : std::vector<std::wstring>{});
    EXPECT_EQ(Rows(), c.after);
    if (c.after > c.before) {
      // Rows count from zero, so the first new picture stands at index before: 99 for the first
      // case, named 100.png.
      EXPECT_EQ(InRow(c.before, L"file_name")->GetText(), L"100.png");
    }
  }

  // A folder of 150 with capital extensions: its first 100 by name, and how many it held.
  for (int i = 100; i < 150; ++i) fs::rename(pictures[i], folder / ("IMG_" + std::to_string(i) + ".PNG"));
  ASSERT_TRUE(Click(L"clearlistbtn").empty());
  uitest::AnswerNextChooser({Wide(folder)});
  EXPECT_EQ(Click(L"addfolderbtn"),
            (std::vector<std::wstring>{L"该文件夹共有150张图片，最多可添加100张，已按名称添加前100张：000.png 至 099.png"}));
  EXPECT_EQ(Rows(), 100);
  EXPECT_EQ(InRow(99, L"file_name")->GetText(), L"099.png");
  // With 60 in the list, 40 more of them.
  ASSERT_TRUE(Click(L"clearlistbtn").empty());
  // The room left is 100 - 60 = 40. The folder's first 40 by name are already in the list and are
  // added all the same, so a picture may stand in it twice.
  Choose({pictures.begin(), pictures.begin() + 60});
  uitest::AnswerNextChooser({Wide(folder)});
  EXPECT_EQ(Click(L"addfolderbtn"),
            (std::vector<std::wstring>{L"该文件夹共有150张图片，最多可添加100张，已按名称添加前40张：000.png 至 039.png"}));
  EXPECT_EQ(Rows(), 100);
}

TEST_F(BatchPage, ListOfOneHundredScrollsByWheelAndThumb) {
  const std::vector<fs::path> pictures = BlankPictures(folder, 100);
  Choose(pictures);
  ASSERT_EQ(Rows(), 100);
  CContainerUI* body = page->List()->GetList();
  // Brings the page up to date before positions are read; the same is done after each scroll
  // below.
  UpdateWindow(*page);
  const RECT view = body->GetPos();
  // A row is 40 high, so 100 rows take 4000, and what does not fit into the view is the range to
  // scroll.
  ASSERT_EQ(body->GetScrollRange(), 100 * 40 - view.Height());
  // A row counts as on screen only when it lies wholly within the view; one cut off at an edge
  // does not.
  auto onScreen = [&](int row) {
    const RECT rc = page->List()->GetItemAt(row)->GetPos();
    return rc.top >= view.top && rc.bottom <= view.bottom;
  };
  EXPECT_TRUE(onScreen(0));
  EXPECT_FALSE(onScreen(99));

  // The wheel over a row's text scrolls the rows, never the header.
  const RECT header = page->List()->GetHeader()->GetPos();
  ASSERT_TRUE(uitest::Wheel(*page, L"file_name", -2));
  UpdateWindow(*page);
  EXPECT_GT(body->GetScrollPos(), 0);
  EXPECT_EQ(page->List()->GetHeader()->GetPos().top, header.top);
  EXPECT_FALSE(onScreen(0));

  // Dragging the thumb to the bottom shows the last row, which then takes a click.
  const int scrolled = body->GetScrollPos();
  const RECT bar{view.right - 6, view.top, view.right, view.bottom};
  // The thumb is taken to be 20 high, so its top moves over the view's height less 20, in
  // proportion to the scroll position; 5 more lands inside it. For a view 420 high the range is
  // 3580, and at position 358 the thumb's top is 400 * 358 / 3580 = 40 below the view's top, so
  // the press goes to 45.
  const int thumbY = view.top + (view.bottom - view.top - 20) * scrolled / body->GetScrollRange() + 5;
  // Pulled 200 past the lower edge, so the position has to stop at the end of the range and not
  // run beyond it.
  ASSERT_TRUE(uitest::Drag(*page, {bar.left + 3, thumbY}, {bar.left + 3, view.bottom + 200}));
  UpdateWindow(*page);
  EXPECT_EQ(body->GetScrollPos(), body->GetScrollRange());
  EXPECT_TRUE(onScreen(99));
  EXPECT_TRUE(ClickInRow(99, L"file_del").empty());
  EXPECT_EQ(Rows(), 99);
}

// A number once given is not given again while the list has rows: after 2 is removed, the next
// picture becomes 4. An emptied list starts at 1 again, whether it was cleared or lost its last
// row. The hidden id never goes back, so an old id cannot point at a new row.
TEST_F(BatchPage, RowNumbersSurviveRemovalAndStartAgainAfterClearing) {
  const fs::path a = TextPicture(folder, "a", {"A"}), b = TextPicture(folder, "b", {"B"}),
                 c = TextPicture(folder, "c", {"C"}), d = TextPicture(folder, "d", {"D"});
  Choose({a, b, c});
  EXPECT_TRUE(ClickInRow(1, L"file_del").empty());
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"3"}));
  Choose({d});
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"3", L"4"}));
  EXPECT_TRUE(fs::exists(b)) << "removing never touches the file";
  const int lastId = std::stoi(InRow(2, L"file_id")->GetText());

  EXPECT_TRUE(Click(L"clearlistbtn").empty());
  EXPECT_TRUE(EmptyState());
  EXPECT_TRUE(page->Items().Empty());
  Choose({a});
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1"}));
  EXPECT_GT(std::stoi(InRow(0, L"file_id")->GetText()), lastId);

  // Removing the last row empties the page.
  EXPECT_TRUE(ClickInRow(0, L"file_del").empty());
  EXPECT_TRUE(EmptyState());
  Choose({b, c});
  EXPECT_EQ(Column(L"file_sn"), (std::vector<std::wstring>{L"1", L"2"}));
}

TEST_F(BatchPage, StartAllRunsInListOrderWithRisingProgress) {
  const std::vector<std::string> names = {"Apple", "Brown", "Cold"};
  std::vector<fs::path> pictures;
  for (const std::string& name : names) pictures.push_back(LongPicture(folder, name));
  Choose(pictures);
  EXPECT_TRUE(Click(L"batchconvertbtn").empty());
  // All three are still waiting, because news from the queue reaches the rows only once this
  // thread handles its messages, which starts in the wait below.
  EXPECT_EQ(Looks(), (std::vector<std::string>{"waiting", "waiting", "waiting"}));

  // Every look each row passes through, and the progress shown while it runs.
  std::map<int, std::vector<std::string>> seen;
  std::map<int, std::vector<int>> progress;
  std::vector<int> runningOrder;
  // The wait's condition doubles as a sampler: every call notes the look of each row, but only
  // when it changed since the last call. The rows are read before Settled() is asked, so the final
  // looks are recorded as well.
  ASSERT_TRUE(uitest::WaitUntil(
      [&] {
        int running = 0;
        for (int row = 0; row < Rows(); ++row) {
          const std::string look = Look(row);
          if (seen[row].empty() || seen[row].back() != look) seen[row].push_back(look);
          if (look != "running") continue;
          ++running;
          if (runningOrder.empty() || runningOrder.back() != row) runningOrder.push_back(row);
          if (progress[row].empty() || progress[row].back() != Progress(row)) progress[row].push_back(Progress(row));
        }
        // Pictures are recognised one at a time, so two running rows in a single sample would be
        // wrong.
        EXPECT_LE(running, 1);
        return Settled();
      },
      120s));
  // A row is noted when it differs from the last one noted, so a row that ran, stopped and ran
  // again would appear twice.
  EXPECT_EQ(runningOrder, (std::vector<int>{0, 1, 2}));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(seen[row], (std::vector<std::string>{"waiting", "running", "done"}));
    ASSERT_FALSE(progress[row].empty());
    EXPECT_TRUE(std::is_sorted(progress[row].begin(), progress[row].end()));
    // A running row shows some progress from the start and never 0, which is what a failed row
    // shows.
    EXPECT_GE(progress[row].front(), 1);
    EXPECT_EQ(Progress(row), 100);
    const std::string& name = names[static_cast<std::size_t>(row)];
    EXPECT_EQ(ReadFileBytes(folder / (name + ".txt")).substr(0, name.size() + 7), name + " line 1");
  }

  // The result and the picture open; a finished list is told so and nothing is queued.
  EXPECT_TRUE(ClickInRow(1, L"file_open").empty());
  EXPECT_TRUE(ClickInRow(2, L"pic_view").empty());
  EXPECT_TRUE(uitest::WaitUntil([&] {
    const std::string opened = OpenedTargets();
    // The line break after the path makes the whole name match, not just the beginning of a longer
    // one. Opening does not finish within the click, hence the wait.
    return opened.find((folder / "Brown.txt").string() + "\n") != std::string::npos &&
           opened.find(pictures[2].string() + "\n") != std::string::npos;
  }));
  EXPECT_EQ(Click(L"batchconvertbtn"), (std::vector<std::wstring>{L"当前列表已转换完成！"}));
  EXPECT_EQ(g_convertTaskMgr->PendingCount(), 0);
  // A result that is gone cannot be opened.
  fs::remove(folder / "Apple.txt");
  EXPECT_EQ(ClickInRow(0, L"file_open"), (std::vector<std::wstring>{L"打开失败，请尝试手动打开！"}));
  // A finished row is removed; its result stays.
  EXPECT_TRUE(ClickInRow(1, L"file_del").empty());
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"Apple.png", L"Cold.png"}));
  EXPECT_TRUE(fs::exists(folder / "Brown.txt"));
}

TEST_F(BatchPage, FailedFilesFailAloneAndCanBeRetried) {
  const fs::path first = TextPicture(folder, "first", {"First Page"});
  const fs::path blank = TextPicture(folder, "blank", {});
  const fs::path third = TextPicture(folder, "third", {"Third Page"});
  const fs::path gone = TextPicture(folder, "gone", {"Gone Page"});
  Choose({first, blank, third, gone});
  // Deleted after it was added, since a missing file would have been refused at the door. This way
  // the failure arises during recognition.
  fs::remove(gone);
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  // The blank picture and the missing one fail without stopping the rows after them.
  EXPECT_EQ(Looks(), (std::vector<std::string>{"done", "failed", "done", "failed"}));
  // Each failed row says why in a few words, and wholly in its state cell's tool-tip.
  EXPECT_EQ(InRow(1, L"file_converfail")->GetText(), L"没有文字");
  EXPECT_EQ(InRow(1, L"file_converfail")->GetParent()->GetToolTip(), FailureMessage(FailureReason::kNoText));
  EXPECT_EQ(InRow(3, L"file_converfail")->GetText(), L"无法读取");
  EXPECT_EQ(Progress(1), 0);
  EXPECT_EQ(ReadFileBytes(folder / "first.txt"), "First Page");
  EXPECT_EQ(ReadFileBytes(folder / "third.txt"), "Third Page");
  EXPECT_FALSE(fs::exists(folder / "blank.txt"));
  EXPECT_FALSE(fs::exists(folder / "gone.txt"));

  // The file comes back: "重新识别" recognises it.
  ASSERT_TRUE(RenderTextPicture(gone, {"Gone Page"}, {.minWidth = 200, .minHeight = 120}));
  EXPECT_TRUE(ClickInRow(3, L"file_retry").empty());
  // The retry queues this row alone; the blank one stays failed until all are started again.
  EXPECT_EQ(Look(3), "waiting");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(Look(3), "done");
  EXPECT_EQ(ReadFileBytes(folder / "gone.txt"), "Gone Page");

  // Starting all again queues the failed file and a new one, in list order, and nothing done.
  const fs::path fifth = TextPicture(folder, "fifth", {"Fifth Page"});
  Choose({fifth});
  // Serves as a trap: if the finished first row were run again, its result would reappear, and the
  // last check on it would fail.
  fs::remove(folder / "first.txt");
  Click(L"batchconvertbtn");
  EXPECT_EQ(Looks(), (std::vector<std::string>{"done", "waiting", "done", "done", "waiting"}));
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  // The blank picture was tried again and failed again, as it still has no text; the new one is
  // done.
  EXPECT_EQ(Looks(), (std::vector<std::string>{"done", "failed", "done", "done", "done"}));
  EXPECT_FALSE(fs::exists(folder / "first.txt"));

  // A failed row is removed; its picture stays.
  EXPECT_TRUE(ClickInRow(1, L"file_del").empty());
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"first.png", L"third.png", L"gone.png", L"fifth.png"}));
  EXPECT_TRUE(fs::exists(blank));
}

// Covers formats that need converting before they are read. A TIFF gives the text of all its pages
// with an empty line between them, whereas an animated GIF gives its first frame only and its row
// says so.
TEST_F(BatchPage, DeepCmykSeveralPageAndAnimatedPicturesAreRecognised) {
  const fs::path first = TextPicture(folder, "source", {"First Page"});
  const fs::path second = TextPicture(folder, "other", {"Second Page"});
  std::vector<fs::path> pictures;
  // The order here fixes the rows: these three are 0 to 2, the TIFF with two pages is 3 and the
  // GIF is 4, as the checks on the state texts expect.
  for (const char* name : {"rgba16.png", "cmyk.jpg", "rgb16.tif"}) {
    pictures.push_back(folder / name);
    ASSERT_TRUE(testpictures::Converted(first, pictures.back()));
  }
  pictures.push_back(folder / "pages.tiff");
  ASSERT_TRUE(testpictures::MultiPage({first, second}, pictures.back()));
  pictures.push_back(folder / "moving.gif");
  ASSERT_TRUE(testpictures::MultiPage({first, second}, pictures.back()));
  EXPECT_TRUE(Choose(pictures).empty());
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(Looks(), std::vector<std::string>(5, "done"));
  for (const char* name : {"rgba16.txt", "cmyk.txt", "rgb16.txt", "moving.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFileBytes(folder / name), "First Page");
  }
  EXPECT_EQ(ReadFileBytes(folder / "pages.txt"), "First Page\r\n\r\nSecond Page");
  // Only the animated picture's row says that its first frame alone was read.
  EXPECT_EQ(InRow(3, L"file_convered")->GetText(), L"识别完成");
  EXPECT_EQ(InRow(4, L"file_convered")->GetText(), L"已识别首帧");
  EXPECT_EQ(InRow(4, L"file_convered")->GetParent()->GetToolTip(), L"这是一张动图，只识别了它的第一帧。");
}

TEST_F(BatchPage, RunningRowStaysWaitingRowIsCancelledAndClearingWaits) {
  std::vector<fs::path> pictures;
  // Long pictures keep the first row running long enough to be caught in that state.
  for (const char* name : {"one", "two", "three"}) pictures.push_back(LongPicture(folder, name));
  Choose(pictures);
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Look(0) == "running"; }, 60s));
  // Notices wait for this thread, so the row is still running while the test clicks.
  EXPECT_FALSE(IsEnabled(0, L"file_del"));
  EXPECT_TRUE(ClickInRow(0, L"file_del").empty());
  // The third row is still waiting, so deleting it also takes its job out of the queue; the
  // missing three.txt below proves that.
  EXPECT_TRUE(ClickInRow(2, L"file_del").empty());
  EXPECT_EQ(Column(L"file_name"), (std::vector<std::wstring>{L"one.png", L"two.png"}));
  // A running job blocks clearing altogether: the page explains itself and both rows stay,
  // including the one that only waits.
  EXPECT_EQ(Click(L"clearlistbtn"), (std::vector<std::wstring>{L"任务正在执行，请勿清空目录！"}));
  EXPECT_EQ(Rows(), 2);

  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(Looks(), (std::vector<std::string>{"done", "done"}));
  EXPECT_FALSE(fs::exists(folder / "three.txt")) << "the cancelled job never ran";
  EXPECT_TRUE(Click(L"clearlistbtn").empty());
  EXPECT_TRUE(EmptyState());
}

// A result takes the picture's name with .txt. If that name belongs to something else, the
// picture's full name is used instead: a.jpg finds a.txt taken by a.png and becomes a.jpg.txt, and
// report.png leaves the user's report.txt alone. Equal names in different folders do not meet, as
// each result stays in its picture's own folder.
TEST_F(BatchPage, ResultsLandBesideTheirOwnPicturesAndReplaceNoOtherFile) {
  const fs::path a = NewFolder("A"), b = NewFolder("B");
  fs::create_directories(a / "ch1");
  fs::create_directories(a / "ch2");
  TextPicture(a / "ch1", "page1", {"Chapter One"});
  TextPicture(a / "ch2", "page1", {"Chapter Two"});
  const fs::path early = TextPicture(a, "early", {"Early Page"});
  const fs::path report = TextPicture(b, "report", {"Report Page"});
  const fs::path png = TextPicture(b, "a", {"Picture A"});
  const fs::path jpg = b / "a.jpg";
  // Rendered in another folder, because a.png already exists in B; the copy only gets the new
  // name, its content is not converted.
  fs::copy_file(TextPicture(NewFolder("other"), "a", {"Picture J"}), jpg);
  const std::string users = "the user's own report\r\n";
  std::ofstream(b / "report.txt", std::ios::binary) << users;

  uitest::AnswerNextChooser({Wide(a)});
  EXPECT_TRUE(Click(L"addfolderbtn").empty());
  Choose({report, png, jpg});
  // Three from folder A with its sub-folders, and the three chosen one by one.
  EXPECT_EQ(Rows(), 6);
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 180s));
  EXPECT_EQ(Looks(), std::vector<std::string>(6, "done"));
  EXPECT_EQ(ReadFileBytes(a / "early.txt"), "Early Page");
  EXPECT_EQ(ReadFileBytes(a / "ch1" / "page1.txt"), "Chapter One");
  EXPECT_EQ(ReadFileBytes(a / "ch2" / "page1.txt"), "Chapter Two");
  EXPECT_FALSE(fs::exists(a / "page1.txt"));
  EXPECT_EQ(ReadFileBytes(b / "a.txt"), "Picture A");
  EXPECT_EQ(ReadFileBytes(b / "a.jpg.txt"), "Picture J");
  EXPECT_EQ(ReadFileBytes(b / "report.txt"), users);
  EXPECT_EQ(ReadFileBytes(b / "report.png.txt"), "Report Page");

  // "打开文件" opens the file written.
  const std::vector<std::wstring> names = Column(L"file_name");
  // Looked up by name, so the check does not depend on the order in which the folder's pictures
  // were added.
  const int reportRow = static_cast<int>(std::find(names.begin(), names.end(), L"report.png") - names.begin());
  EXPECT_TRUE(ClickInRow(reportRow, L"file_open").empty());
  EXPECT_TRUE(uitest::WaitUntil(
      [&] { return OpenedTargets().find((b / "report.png.txt").string() + "\n") != std::string::npos; }));

  // The same picture again replaces its own result and nothing else.
  ASSERT_TRUE(RenderTextPicture(report, {"Report Again"}, {.minWidth = 200, .minHeight = 120}));
  Choose({report});
  // Six rows are there already, so the picture added again stands at index 6.
  EXPECT_TRUE(ClickInRow(6, L"file_start").empty());
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(ReadFileBytes(b / "report.png.txt"), "Report Again");
  EXPECT_EQ(ReadFileBytes(b / "report.txt"), users);
  // report.png.txt is known as this picture's own result and is written over; no numbered copy
  // appears beside it.
  EXPECT_FALSE(fs::exists(b / "report.png (2).txt"));
}

TEST_F(BatchPage, TwoPicturesOfOneNameIntoTheChosenFolderKeepBothResults) {
  const fs::path out = NewFolder("out");
  g_useCustomOutputFolder = true;
  // The folder is kept with its closing slash, as the later test with a custom folder does too.
  g_customOutputFolder = Wide(out) + L"/";
  const fs::path one = NewFolder("one"), two = NewFolder("two");
  Choose({TextPicture(one, "page1", {"First One"}), TextPicture(two, "page1", {"Second One"})});
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  // Both switches are globals that outlive the window, so later tests would otherwise write here
  // instead of beside their pictures.
  g_useCustomOutputFolder = false;
  EXPECT_EQ(ReadFileBytes(out / "page1.txt"), "First One");
  // The first in the list gets the plain name; the second finds it taken and adds its extension.
  EXPECT_EQ(ReadFileBytes(out / "page1.png.txt"), "Second One");
}

TEST_F(BatchPage, TextAndPdfLeaveBothFilesOfOnePicture) {
  const fs::path picture = TextPicture(folder, "pair", {"Pair Page"});
  EXPECT_TRUE(Click(L"bothresultradio").empty());
  Choose({picture});
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(Looks(), std::vector<std::string>{"done"});
  EXPECT_EQ(ReadFileBytes(folder / "pair.txt"), "Pair Page");
  // Compared word by word, since the text taken out of a PDF differs in its white space and page
  // breaks.
  EXPECT_EQ(WordsOf(ShellOutput("pdftotext '" + (folder / "pair.pdf").string() + "' -")), WordsOf("Pair Page"));
  // "打开文件" opens the text.
  EXPECT_TRUE(ClickInRow(0, L"file_open").empty());
  EXPECT_TRUE(uitest::WaitUntil(
      [&] { return OpenedTargets().find((folder / "pair.txt").string() + "\n") != std::string::npos; }));
  // Back to text only, so the choice does not carry over to tests that expect just one file.
  EXPECT_TRUE(Click(L"txtresultradio").empty());
}

TEST_F(BatchPage, AResultThatCannotBeWrittenReadsAsSuch) {
  const fs::path blocked = NewFolder("blocked");
  std::ofstream(blocked / "file") << "a file where the folder should be";
  g_useCustomOutputFolder = true;
  // The path leads through a regular file, so the folder cannot be created, whatever rights the
  // test runs with.
  g_customOutputFolder = Wide(blocked / "file" / "results") + L"/";
  Choose({TextPicture(folder, "kept", {"Kept Page"})});
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  g_useCustomOutputFolder = false;
  EXPECT_EQ(Look(0), "failed");
  EXPECT_EQ(InRow(0, L"file_converfail")->GetText(), L"保存失败");
  const std::wstring tip = InRow(0, L"file_converfail")->GetParent()->GetToolTip();
  // The cell holds only a short reason; the tool-tip has to name the folder as well, so the user
  // knows which setting to change.
  EXPECT_NE(tip.find(Wide(blocked / "file" / "results")), std::wstring::npos) << WideToUtf8(tip);
  EXPECT_NE(tip.find(L"无法创建"), std::wstring::npos) << WideToUtf8(tip);
}

// Three pictures in a row fail for want of the service, then the batch stops. One dialog tells it,
// and the other 5 - 3 = 2 go back to new, not to failed, so that they can simply be started again.
TEST_F(BatchPage, AServiceThatIsGoneIsToldOnceAndTheRestWait) {
  std::vector<fs::path> pictures;
  for (const char* name : {"s1", "s2", "s3", "s4", "s5"}) pictures.push_back(TextPicture(folder, name, {"Some Text"}));
  Choose(pictures);
  std::vector<std::wstring> told;
  {
    ServerDownScope down;
    told = DialogsDuring(
        [&] {
          // Uses the driver's click, not the fixture's Click(), which would collect dialogs only
          // for the length of the click. Here they come later, while the batch runs.
          EXPECT_TRUE(uitest::Click(*wnd, L"batchconvertbtn"));
          EXPECT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
          // A wait that can only time out: half a second more in which a second, unwanted dialog
          // would still be noticed.
          uitest::WaitUntil([] { return false; }, 500ms);
        },
        *wnd);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(L"无法连接识别服务"), std::wstring::npos) << WideToUtf8(told[0]);
  EXPECT_NE(told[0].find(L"其余2张图片未识别"), std::wstring::npos) << WideToUtf8(told[0]);
  EXPECT_EQ(Looks(), (std::vector<std::string>{"failed", "failed", "failed", "new", "new"}));
  EXPECT_EQ(InRow(0, L"file_converfail")->GetText(), L"无法连接服务");

  // Once the service is back the same list finishes.
  Click(L"batchconvertbtn");
  ASSERT_TRUE(uitest::WaitUntil([&] { return Settled(); }, 120s));
  EXPECT_EQ(Looks(), std::vector<std::string>(5, "done"));
}

TEST_F(BatchPage, ClosingWhileABatchRunsAsksFirst) {
  std::vector<fs::path> pictures;
  for (const char* name : {"c1", "c2", "c3"}) pictures.push_back(LongPicture(folder, name));
  Choose(pictures);
  Click(L"batchconvertbtn");
  // The question is answered with no, so the window has to stay. The batch goes on, and TearDown()
  // waits for it before closing.
  EXPECT_EQ(AnswerYesNoDuring([&] { EXPECT_TRUE(uitest::Click(*wnd, L"closebtn")); }, false),
            L"任务正在执行，确定退出？");
  EXPECT_TRUE(IsWindow(*wnd)) << "cancelled: the window stays";
}

// Adding pictures needs no sign-in, starting them does. Each attempt, from a row or for all, asks
// for it once and leaves the row new with nothing queued.
TEST_F(BatchPage, SignedOutStartsNothingAndAsksForTheSignIn) {
  SignedOutScope signedOut;
  Choose({TextPicture(folder, "a", {"A"})});
  EXPECT_TRUE(ClickInRow(0, L"file_start").empty());
  EXPECT_EQ(wnd->loginRequests, 1);
  EXPECT_TRUE(Click(L"batchconvertbtn").empty());
  EXPECT_EQ(wnd->loginRequests, 2);
  EXPECT_EQ(Looks(), (std::vector<std::string>{"new"}));
  EXPECT_EQ(g_convertTaskMgr->PendingCount(), 0);
}

}  // namespace
