// The screen-capture page and the ctrl+2 hot key, headless, on an injected screen showing text,
// against a real pelornocr-server: capture to recognised text on the clipboard and its
// time-stamped file with no further click, or with "开始识别" and "复制" when the user turned both
// off, the main window leaving the screen and coming back, cancelling a capture or a
// recognition, the hot key taken by another program, and ctrl+2 during a capture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "client/app/app_globals.h"
#include "client/app/user_choices.h"
#include "kit/ui/clipboard.h"
#include "kit/ui/global_hot_key.h"
#include "kit/ui/test_driver.h"
#include "kit/win/encoding.h"
#include "tests/client/main/main_test_env.h"
#include "tests/support/file_bytes.h"
#include "tests/support/text_picture.h"

namespace fs = std::filesystem;
using namespace maintest;
using namespace std::chrono_literals;

namespace {

// The tests drive the real main window through the hot key or its widgets, and queue a callback
// with OnNextModal to act inside the capture window or message that appears. They judge the
// outcome by button states, page text, clipboard, capture file and the text files in an output
// folder. The saved choices and the output-folder globals outlive a test, so the ScreenPage
// fixture sets a known start and puts them back afterwards. Where a recognition must stay
// unfinished, the server process is stopped with SIGSTOP and let run again with SIGCONT.
constexpr POINT kTextAt{300, 200};

// Other stands for any mix the page should not show, such as two of the three widgets visible at
// once or none of them.
enum class Buttons { NoPicture, Ready, Recognising, Done, Other };

// Reads the page's state from three widgets of which exactly one should be visible. The enabled
// flag matters only when the start button is the visible one, where it separates a loaded picture
// from none. Every other combination falls through to Other, so a half-switched page fails a
// comparison instead of passing for a proper state.
Buttons ScreenButtons(HWND wnd) {
  const bool start = uitest::IsVisible(wnd, L"screenconvertbtn"), enabled = uitest::IsEnabled(wnd, L"screenconvertbtn");
  const bool busy = uitest::IsVisible(wnd, L"screenconverting"), view = uitest::IsVisible(wnd, L"screenconvertedbtn");
  if (start && !busy && !view) return enabled ? Buttons::Ready : Buttons::NoPicture;
  if (!start && busy && !view) return Buttons::Recognising;
  if (!start && !busy && view) return Buttons::Done;
  return Buttons::Other;
}

// A white 1920 × 1080 screen with the lines drawn at kTextAt; the text's box in *box.
CairoSurfacePtr ScreenWithText(const std::vector<std::string>& lines, RECT* box) {
  const fs::path png = NewFolder("screen") / "text.png";
  EXPECT_TRUE(RenderTextPicture(png, lines));
  CairoSurfacePtr text(cairo_image_surface_create_from_png(png.c_str()));
  // The box has the size of the whole rendered picture, margins included, so a drag across it
  // captures everything RenderTextPicture drew.
  const int w = cairo_image_surface_get_width(text.get()), h = cairo_image_surface_get_height(text.get());
  *box = {kTextAt.x, kTextAt.y, kTextAt.x + w, kTextAt.y + h};
  CairoSurfacePtr screen(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080));
  cairo_t* cr = cairo_create(screen.get());
  // A new image surface starts zeroed, which is black in RGB24, so the white has to be painted
  // before the text goes on top.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The offset puts the picture's top left corner at kTextAt. With a picture 400 wide and 60 high,
  // the box would run from (300, 200) to (700, 260).
  cairo_set_source_surface(cr, text.get(), kTextAt.x, kTextAt.y);
  cairo_paint(cr);
  cairo_destroy(cr);
  return screen;
}

// The settings as the user may leave them; the other tests recognise with "开始识别".
void ChooseAutomatic(bool recognise, bool copy) {
  // Reads the file first and changes two fields, so the other saved choices are written back as
  // they were.
  UserChoices choices = ReadUserChoices(g_configPath);
  choices.recognizeAfterCapture = recognise;
  choices.copyAfterRecognition = copy;
  ASSERT_TRUE(WriteUserChoices(g_configPath, choices));
}

// Opens a fresh main window for each test, on an injected screen holding one line of text.
// Automatic recognition is off by default so that a test can look at the page between capture and
// recognition. Tests that want other choices rewrite the file while the window is already open,
// and so depend on the page taking up the new values then.
class ScreenPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ChooseAutomatic(false, true);
    // Emptied so that text found on the clipboard later must come from this test.
    SetClipboardText(L"");
    screen = ScreenWithText({"Captured From Screen"}, &textBox);
    uitest::SetScreen({{0, 0, 1920, 1080}, 1}, screen.get());
    wnd = OpenMainWindow();
    ASSERT_TRUE(IsWindow(*wnd));
    ::ShowWindow(*wnd, SW_SHOW);
    page = wnd->ScreenPage();
    ASSERT_NE(page, nullptr);
    std::error_code error;
    // The error_code overload does not throw. A capture left by an earlier test would break the
    // checks that a cancelled or failed capture leaves no file.
    fs::remove(WideToUtf8(g_screenOcrFilePath), error);
  }
  void TearDown() override {
    CloseMainWindow(wnd);
    // The choices and both folder globals are shared by the whole process, so what a test changed
    // is undone here for the next one.
    ChooseAutomatic(true, true);
    g_useCustomOutputFolder = false;
    g_customOutputFolder = g_desktopFolder;
  }

  // ctrl+2, then act on the capture window while it runs; returns once the capture is over.
  void CaptureWith(const std::function<void(HWND capture)>& act) {
    bool ran = false;
    // Queued before the key is pressed, because the capture window is modal and the callback has
    // to be waiting when it opens.
    uitest::OnNextModal([&](HWND capture) {
      ran = true;
      act(capture);
    });
    ASSERT_TRUE(uitest::PressHotKey(MOD_CONTROL, '2'));
    // IsCapturing is also false before a capture has begun, so the wait needs ran as well to know
    // that one really took place.
    ASSERT_TRUE(uitest::WaitUntil([&] { return ran && !page->IsCapturing(); }, 10s));
  }
  // Drags from corner to corner of textBox, then finishes with the button on the tool bar, which
  // is a top-level window of its own and is looked up by class. A test that changes the screen
  // must update textBox too.
  void CaptureText() {
    CaptureWith([&](HWND capture) {
      uitest::PostDrag(capture, {textBox.left, textBox.top}, {textBox.right, textBox.bottom});
      HWND toolBar = FindWindow(L"ScreenShotToolWnd", nullptr);
      ASSERT_TRUE(uitest::Click(toolBar, L"sstfinishbtn"));
    });
  }

  // Held for the whole test, since SetScreen is given only a bare pointer to it.
  CairoSurfacePtr screen;
  RECT textBox{};
  std::unique_ptr<TestMainWnd> wnd;
  // Taken from wnd in SetUp and not owned here; it is not to be used once the window is closed.
  ScreenOCRWnd* page = nullptr;
};

TEST_F(ScreenPage, HotKeyCapturesTheRegionRecognisedOntoTheDesktopAndTheClipboardAtOnce) {
  ChooseAutomatic(true, true);
  const fs::path desktop = WideToUtf8(g_desktopFolder);
  // Clears earlier results so that exactly one file afterwards means this capture wrote it.
  for (const fs::path& old : TextFiles(desktop)) fs::remove(old);
  ASSERT_EQ(wnd->PageIndex(), 0);
  bool hiddenDuringCapture = false;
  CaptureWith([&](HWND capture) {
    // Has to be read inside the callback: by the time CaptureWith returns, the window is back on
    // screen.
    hiddenDuringCapture = !IsWindowVisible(*wnd);
    uitest::PostDrag(capture, {textBox.left, textBox.top}, {textBox.right, textBox.bottom});
    ASSERT_TRUE(uitest::Click(FindWindow(L"ScreenShotToolWnd", nullptr), L"sstfinishbtn"));
  });
  EXPECT_TRUE(hiddenDuringCapture) << "the capture never holds the client";
  EXPECT_TRUE(IsWindowVisible(*wnd));
  EXPECT_EQ(wnd->PageIndex(), 2);
  EXPECT_TRUE(uitest::IsSelected(*wnd, L"screenocropt"));
  EXPECT_TRUE(IsWindowVisible(*page));
  EXPECT_FALSE(uitest::IsVisible(*page, L"cutscreenocr"));
  EXPECT_TRUE(IsWindowVisible(*page->View()));
  EXPECT_EQ(page->View()->Canvas().State().pictureWidth, textBox.Width());

  // Checked straight after the capture, before any wait, to catch the state between capture and
  // result.
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Recognising) << "recognised without another click";
  ASSERT_TRUE(uitest::WaitUntil([&] { return ScreenButtons(*wnd) == Buttons::Done; }, 60s));
  EXPECT_EQ(uitest::GetText(*page, L"ocrtextarea"), L"Captured From Screen");
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"Captured From Screen");
  EXPECT_TRUE(uitest::IsVisible(*page, L"copyresultbtn"));
  const std::vector<fs::path> results = TextFiles(desktop);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(std::regex_match(results[0].filename().string(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt)")))
      << results[0];
  // The file ends its line with CR LF, while the page and the clipboard hold the bare text.
  EXPECT_EQ(ReadFileBytes(results[0]), "Captured From Screen\r\n");
  EXPECT_EQ(page->ResultPath(), Utf8ToWide(results[0].string()));
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertedbtn"));
  EXPECT_TRUE(uitest::WaitUntil([&] { return OpenedTargets().find(results[0].string()) != std::string::npos; }, 5s));
}

TEST_F(ScreenPage, TurnedOffTheCaptureWaitsForStartAndTheTextForCopy) {
  ChooseAutomatic(false, false);
  CaptureText();
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Ready);
  EXPECT_FALSE(uitest::IsVisible(*page, L"copyresultbtn"));
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  ASSERT_TRUE(uitest::WaitUntil([&] { return ScreenButtons(*wnd) == Buttons::Done; }, 60s));
  // SetUp emptied the clipboard, so finding it still empty after recognition shows that nothing
  // was copied without the button.
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"");
  ASSERT_TRUE(uitest::Click(*page, L"copyresultbtn"));
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"Captured From Screen");
  // A cut goes back to the picture: nothing to copy until it is recognised.
  ASSERT_TRUE(uitest::Click(*page, L"cutbtn"));
  EXPECT_FALSE(uitest::IsVisible(*page, L"copyresultbtn"));
}

TEST_F(ScreenPage, ACaptureWhileTheLastIsRecognisedTakesItsPlace) {
  ChooseAutomatic(true, true);
  const fs::path out = NewFolder("replaced-capture");
  g_useCustomOutputFolder = true;
  g_customOutputFolder = Utf8ToWide(out.string()) + L"/";
  // Freezes the server before the first capture, so that its recognition cannot finish before the
  // second capture arrives. A failed ASSERT inside CaptureText leaves only that helper, so SIGCONT
  // below is still reached.
  kill(Server().pid(), SIGSTOP);
  CaptureText();
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Recognising);
  // Replaces textBox along with the screen, since the new line has its own width and the next drag
  // must surround it.
  screen = ScreenWithText({"The Second Capture"}, &textBox);
  uitest::SetScreen({{0, 0, 1920, 1080}, 1}, screen.get());
  CaptureText();
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Recognising);
  kill(Server().pid(), SIGCONT);
  ASSERT_TRUE(uitest::WaitUntil([&] { return ScreenButtons(*wnd) == Buttons::Done; }, 60s));
  EXPECT_EQ(uitest::GetText(*page, L"ocrtextarea"), L"The Second Capture");
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"The Second Capture");
  const std::vector<fs::path> results = TextFiles(out);
  ASSERT_EQ(results.size(), 1u) << "the first capture's recognition was called off";
  EXPECT_EQ(ReadFileBytes(results[0]), "The Second Capture\r\n");
}

TEST_F(ScreenPage, ACancelledRecognitionWritesNothingAndGivesWayToTheNextOne) {
  const fs::path out = NewFolder("cancelled-screen");
  g_useCustomOutputFolder = true;
  g_customOutputFolder = Utf8ToWide(out.string()) + L"/";
  CaptureText();
  kill(Server().pid(), SIGSTOP);
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  // The condition is never true, so this is a fixed half-second wait that gives the request time
  // to go out to the stopped server before it is cancelled.
  uitest::WaitUntil([] { return false; }, 500ms);
  // Collects the text of any dialog the cancelling brings up within a second; the check below
  // expects none.
  const std::wstring told = DialogShownWithin([&] { EXPECT_TRUE(uitest::Click(*page, L"cancelocrbtn")); }, 1s);
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Ready);
  EXPECT_TRUE(IsWindowVisible(*page->View()));
  EXPECT_FALSE(uitest::IsVisible(*page, L"cutscreenocr"));
  // Started again at once, while the service still holds the first request: only this one's
  // answer shows and is written.
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Recognising);
  kill(Server().pid(), SIGCONT);
  ASSERT_TRUE(uitest::WaitUntil([&] { return ScreenButtons(*wnd) == Buttons::Done; }, 60s));
  EXPECT_EQ(told, L"");
  EXPECT_EQ(uitest::GetText(*page, L"ocrtextarea"), L"Captured From Screen");
  const std::vector<fs::path> results = TextFiles(out);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(ReadFileBytes(results[0]), "Captured From Screen\r\n");
}

TEST_F(ScreenPage, AMissingDesktopIsMadeAndTheCaptureIsPrivate) {
  const fs::path desktop = WideToUtf8(g_desktopFolder);
  // The result found in this folder at the end proves that the program made it again.
  fs::remove_all(desktop);
  CaptureText();
  struct stat capture {};
  ASSERT_EQ(stat(WideToUtf8(g_screenOcrFilePath).c_str(), &capture), 0);
  // The mask drops the file-type bits: a regular file's mode 0100600 becomes 0600, read and write
  // for the owner alone.
  EXPECT_EQ(capture.st_mode & 0777, 0600u);
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  ASSERT_TRUE(uitest::WaitUntil([&] { return ScreenButtons(*wnd) == Buttons::Done; }, 60s));
  const std::vector<fs::path> results = TextFiles(desktop);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(ReadFileBytes(results[0]), "Captured From Screen\r\n");
}

TEST_F(ScreenPage, AFolderThatCannotTakeTheTextKeepsItOnThePage) {
  // A regular file stands where a parent folder is needed, so "out" cannot be created beneath it.
  // Unlike taking away write permission, this also holds when the tests run as root.
  const fs::path blocked = NewFolder("capture-blocked") / "file";
  std::ofstream(blocked) << "a file where the folder should be";
  g_useCustomOutputFolder = true;
  g_customOutputFolder = Utf8ToWide((blocked / "out").string()) + L"/";
  CaptureText();
  const std::wstring told = AnswerYesNoDuring(
      [&] {
        ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
        // Waits for the recognition to end rather than for Done, because a result that cannot be
        // saved brings the page back to Ready.
        uitest::WaitUntil([&] { return !page->IsRecognising(); }, 60s);
      },
      false);
  EXPECT_NE(told.find(Utf8ToWide((blocked / "out").string())), std::wstring::npos) << WideToUtf8(told);
  EXPECT_EQ(uitest::GetText(*page, L"ocrtextarea"), L"Captured From Screen");
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Ready);
  EXPECT_TRUE(page->ResultPath().empty());
}

TEST_F(ScreenPage, CustomFolderTakesTheResultAndDoubleClickTakesTheWholeScreen) {
  const fs::path custom = NewFolder("custom");
  // Only the path is set here; the click on the radio button is what switches the output to it.
  g_customOutputFolder = Utf8ToWide(custom.string()) + L"/";
  ASSERT_TRUE(uitest::Click(*wnd, L"customdirradio"));
  CaptureWith([](HWND capture) {
    // A double click arrives as press, release and double-click message. All three are at one
    // point, so no region is dragged and the whole screen is taken, hence the width of 1920 below.
    PostMessage(capture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessage(capture, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PostMessage(capture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  });
  EXPECT_EQ(page->View()->Canvas().State().pictureWidth, 1920);
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  ASSERT_TRUE(uitest::WaitUntil([&] { return !page->IsRecognising(); }, 60s));
  EXPECT_EQ(uitest::GetText(*page, L"ocrtextarea"), L"Captured From Screen");
  EXPECT_EQ(TextFiles(custom).size(), 1u);
}

TEST_F(ScreenPage, EscapeLeavesThePageAndThePreviousCaptureAsTheyWere) {
  CaptureWith([](HWND capture) { uitest::PressKey(capture, VK_ESCAPE); });
  EXPECT_EQ(wnd->PageIndex(), 0);
  EXPECT_FALSE(IsIconic(*wnd));
  // SetUp removed the file, so its absence shows that Escape wrote nothing.
  EXPECT_FALSE(fs::exists(WideToUtf8(g_screenOcrFilePath)));
  EXPECT_TRUE(uitest::IsVisible(*page, L"cutscreenocr"));

  CaptureText();
  // These bytes are compared after the second, cancelled capture, to show that the earlier picture
  // on disk was not overwritten.
  const std::string captured = ReadFileBytes(WideToUtf8(g_screenOcrFilePath));
  // Cut mode serves as a marker: a finished capture puts the page back in move mode, so a
  // cancelled one must leave it on.
  ASSERT_TRUE(uitest::Click(*page, L"cutbtn"));
  ASSERT_TRUE(uitest::Select(*wnd, L"singleocropt"));
  // The cancel button this time, from the single page.
  CaptureWith([](HWND capture) {
    // Selects a region first, so that the close button has a selection to throw away.
    uitest::PostDrag(capture, {10, 10}, {100, 100});
    ASSERT_TRUE(uitest::Click(FindWindow(L"ScreenShotToolWnd", nullptr), L"sstclosebtn"));
  });
  EXPECT_EQ(wnd->PageIndex(), 0);
  EXPECT_EQ(ReadFileBytes(WideToUtf8(g_screenOcrFilePath)), captured);
  EXPECT_TRUE(page->IsCutMode());
  wnd->ShowPage(2);
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Ready);
}

TEST_F(ScreenPage, AClickOnTheEmptyPagesPictureCapturesWithoutTheHotKey) {
  wnd->ShowPage(2);
  ASSERT_TRUE(uitest::IsVisible(*page, L"cutscreenocr"));
  bool ran = false;
  // Queued by hand because CaptureWith would press the hot key, and here the click must start the
  // capture.
  uitest::OnNextModal([&](HWND capture) {
    ran = true;
    uitest::PostDrag(capture, {textBox.left, textBox.top}, {textBox.right, textBox.bottom});
    ASSERT_TRUE(uitest::Click(FindWindow(L"ScreenShotToolWnd", nullptr), L"sstfinishbtn"));
  });
  ASSERT_TRUE(uitest::Click(*page, L"cutscreenocr"));
  ASSERT_TRUE(uitest::WaitUntil([&] { return ran && !page->IsCapturing(); }, 10s));
  EXPECT_FALSE(uitest::IsVisible(*page, L"cutscreenocr"));
  EXPECT_EQ(page->View()->Canvas().State().pictureWidth, textBox.Width());
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::Ready);
}

TEST_F(ScreenPage, UploadButtonCapturesAgainBackInMoveModeAndDeleteEmptiesThePage) {
  CaptureText();
  ASSERT_TRUE(uitest::Click(*page, L"cutbtn"));
  ASSERT_TRUE(page->IsCutMode());
  bool ran = false;
  uitest::OnNextModal([&](HWND capture) {
    ran = true;
    // ctrl+2 while the capture is on screen starts no second one.
    SendMessage(*wnd, WM_HOTKEY, 10000, MAKELPARAM(MOD_CONTROL, '2'));
    EXPECT_EQ(FindWindow(L"ScreenShotWndClass", nullptr), capture);
    PostMessage(capture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessage(capture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  });
  ASSERT_TRUE(uitest::Click(*page, L"uploadbtn"));
  // Checked without waiting, so the click on this button must not return until the capture has
  // run.
  EXPECT_TRUE(ran);
  EXPECT_FALSE(page->IsCutMode());
  EXPECT_EQ(page->View()->Canvas().State().pictureWidth, 1920);
  ASSERT_TRUE(uitest::Click(*page, L"deletebtn"));
  EXPECT_EQ(ScreenButtons(*wnd), Buttons::NoPicture);
  EXPECT_TRUE(uitest::IsVisible(*page, L"cutscreenocr"));
  // The button is visible but disabled now that the picture is gone, so the click must start
  // nothing.
  ASSERT_TRUE(uitest::Click(*wnd, L"screenconvertbtn"));
  EXPECT_FALSE(page->IsRecognising());
}

TEST_F(ScreenPage, NoPictureOfTheScreenIsReportedAndNothingIsCaptured) {
  uitest::FailScreenSnapshots("no screenshot portal");
  std::wstring shownTitle, message;
  // Starts as true so that the check below also fails when the callback never runs.
  bool hiddenUnderMessage = true;
  uitest::OnNextModal([&](HWND shown) {
    shownTitle = GetWindowText(shown);
    message = uitest::GetText(shown, L"msgtext");
    hiddenUnderMessage = !IsWindowVisible(*wnd);
    uitest::Click(shown, L"msgconfirmbtn");
  });
  ASSERT_TRUE(uitest::PressHotKey(MOD_CONTROL, '2'));
  EXPECT_TRUE(uitest::WaitUntil([&] { return !shownTitle.empty() && !page->IsCapturing(); }, 5s));
  uitest::FailScreenSnapshots("");
  EXPECT_EQ(shownTitle, L"CommonDlg") << "a message, no overlay";
  EXPECT_EQ(message, L"截图失败，无法获取屏幕画面！");
  EXPECT_FALSE(hiddenUnderMessage) << "the main window is back under the message";
  EXPECT_FALSE(fs::exists(WideToUtf8(g_screenOcrFilePath)));
  EXPECT_EQ(wnd->PageIndex(), 0);
}

// Does without the fixture, because the key must be held elsewhere before the main window opens
// and tries to register it.
TEST(ScreenHotKey, TakenByAnotherProgramIsReportedAndTheWindowRunsOn) {
  uitest::HoldHotKeyElsewhere(MOD_CONTROL, '2', true);
  std::unique_ptr<TestMainWnd> wnd;
  EXPECT_EQ(ConfirmDialogDuring([&] { wnd = OpenMainWindow(); }),
            L"ctrl + 2 被占用！可点击截图页图片截图");
  uitest::HoldHotKeyElsewhere(MOD_CONTROL, '2', false);
  ASSERT_TRUE(IsWindow(*wnd));
  // The other holder has let go by now, yet the press reaches nobody: the window does not try
  // again for the key after its failed start.
  EXPECT_FALSE(uitest::PressHotKey(MOD_CONTROL, '2'));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"singleconvertbtn"));
  CloseMainWindow(wnd);
}

}  // namespace
