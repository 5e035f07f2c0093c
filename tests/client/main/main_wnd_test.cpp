// The main window and its single-picture page, headless, driven by control name against a real
// pelornocr-server: sign-in area, convert-button states, recognition, output options, cut mode,
// wheel zoom and drops.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/account/account_records.h"
#include "client/app/app_globals.h"
#include "client/net/retry_policy.h"
#include "client/pages/failure_messages.h"
#include "client/ui/main_messages.h"
#include "kit/ui/clipboard.h"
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

// What the convert controls show together. A mixture that fits no state is Other, so a
// half-finished switch fails a test instead of passing for its nearest state.
enum class Buttons { NoPicture, Ready, Recognising, Done, Other };

// Reads the state from three controls, of which exactly one may be visible. Being enabled only
// separates Ready from NoPicture: a visible but disabled start button means NoPicture, while start
// and busy visible together give Other.
Buttons SingleButtons(HWND wnd) {
  const bool start = uitest::IsVisible(wnd, L"singleconvertbtn"), enabled = uitest::IsEnabled(wnd, L"singleconvertbtn");
  const bool busy = uitest::IsVisible(wnd, L"singleconverting"), view = uitest::IsVisible(wnd, L"singleconvertedbtn");
  if (start && !busy && !view) return enabled ? Buttons::Ready : Buttons::NoPicture;
  if (!start && busy && !view) return Buttons::Recognising;
  if (!start && !busy && view) return Buttons::Done;
  return Buttons::Other;
}

// Goes through UTF-8, so it suits only paths in that encoding; the test with a name in other bytes
// uses AnsiToWide.
std::wstring Wide(const fs::path& path) { return Utf8ToWide(path.string()); }

// Replaces what the file held. The folder must exist already, since a stream creates files but no
// folders.
void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets a new window signed in from the saved sign-in. The output options are globals
// that outlive the window, so TearDown puts them back for the next test.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = OpenMainWindow();
    ASSERT_TRUE(IsWindow(*wnd));
    page = wnd->SinglePage();
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // Closing waits for a running recognition, so the options below are not changed under it.
    CloseMainWindow(wnd);
    g_formatType = 0;
    g_useCustomOutputFolder = false;
    g_customOutputFolder = g_desktopFolder;
  }

  // Opens a picture through the page's chooser, or the upload button's once a picture is open.
  void Open(const fs::path& picture) {
    const wchar_t* button = uitest::IsVisible(*wnd, L"singleselectpicbtn") ? L"singleselectpicbtn" : L"uploadbtn";
    ASSERT_TRUE(uitest::IsVisible(*wnd, button));
    // The answer has to be queued before the click, because the chooser is asked for while the
    // click is being handled.
    uitest::AnswerNextChooser({Wide(picture)});
    ASSERT_TRUE(uitest::Click(*wnd, button));
    EXPECT_EQ(uitest::LastChooserRequest()->title, L"请选择一个文件");
    // Ready is expected even if the picture before was already at Done. A fatal failure leaves
    // only this helper, not the test that called it.
    ASSERT_EQ(SingleButtons(*wnd), Buttons::Ready);
  }
  // Presses "开始识别" and waits for the page to settle.
  void Recognise() {
    ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
    // Waits for the end, not for success: the caller checks whether the page came to Done or fell
    // back to Ready.
    EXPECT_TRUE(uitest::WaitUntil([&] { return !page->IsRecognising(); }, 60s));
  }
  // The page Ready again with the picture still on it, and no text.
  void ExpectReadyWith(const fs::path& picture) {
    EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
    EXPECT_FALSE(uitest::IsVisible(*wnd, L"singleselectpicbtn"));
    EXPECT_TRUE(uitest::IsVisible(*wnd, L"imagetoolbar"));
    EXPECT_TRUE(uitest::IsVisible(*wnd, L"waitocr"));
    EXPECT_FALSE(uitest::IsVisible(*wnd, L"ocrtextarea"));
    EXPECT_TRUE(uitest::IsEnabled(*wnd, L"deletebtn"));
    EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(picture));
  }
  fs::path TextPicture(const std::string& name, const std::vector<std::string>& lines, TextPictureOptions options = {}) {
    // The name serves the folder and the file, so TextPicture("states", ...) makes states.png in a
    // numbered folder and its result is expected beside it as states.txt.
    const fs::path picture = NewFolder(name) / (name + ".png");
    EXPECT_TRUE(RenderTextPicture(picture, lines, options));
    return picture;
  }

  std::unique_ptr<TestMainWnd> wnd;
  // Belongs to wnd and is valid only until TearDown closes the window.
  SingleOCRWnd* page = nullptr;
};

TEST_F(MainWindow, SignsInAtStartWithAvatarAndName) {
  ASSERT_TRUE(g_userInfo.signedIn);
  // An account without a nickname is shown by its mobile number.
  const std::wstring name = g_userInfo.nickname.empty() ? g_userInfo.mobile : g_userInfo.nickname;
  EXPECT_EQ(uitest::GetText(*wnd, L"nickname"), name);
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"nickname"));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"userhead"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"loginbtn"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"loginicobtn"));
  EXPECT_EQ(uitest::FindControl(*wnd, L"userhead")->GetBkImage(), g_avatarPath);
  // The control already names the avatar's path while the download may still be running, so the
  // file is awaited by the first bytes of the PNG signature.
  EXPECT_TRUE(uitest::WaitUntil([] { return ReadFileBytes(WideToUtf8(g_avatarPath)).starts_with("\x89PNG"); }, 10s))
      << "the avatar was downloaded";
}

TEST_F(MainWindow, TheAvatarTargetFollowsTheLaidOutAvatarAndLongNamesEndInAnEllipsis) {
  // The place of the avatar beside the demo account's own name, against which the long name is
  // measured below.
  const RECT shortAvatar = uitest::GetRect(*wnd, L"userhead");
  struct Case {
    std::wstring name;
    bool cut;
  };
  const Case cases[] = {
      {L"短名", false},
      {L"一个非常非常长的昵称用来测试头像的位置，它长得连标题栏都放不下，只好在末尾截断", true},
      {L"Mia", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    // Sets the name directly, without the account service, so that its length can be chosen.
    wnd->UpdateSignInArea(true, c.name);
    // The new layout is carried out by posted messages; rectangles read before they are served
    // could be the old ones.
    uitest::ServePostedMessages();
    const RECT avatar = uitest::GetRect(*wnd, L"userhead"), target = uitest::GetRect(*wnd, L"userheadbtn");
    const RECT nickname = uitest::GetRect(*wnd, L"nickname");
    EXPECT_EQ(avatar.Width(), 36);
    EXPECT_EQ(target.Width(), 40);
    EXPECT_EQ(target.Height(), 40);
    // The sum of two opposite edges is twice the centre, so comparing sums needs no halving. A 40
    // pixel target round a 36 pixel avatar leaves 2 pixels on each side.
    EXPECT_EQ(target.left + target.right, avatar.left + avatar.right) << "centred across";
    EXPECT_EQ(target.top + target.bottom, avatar.top + avatar.bottom) << "centred down";
    // The window is 1120 pixels wide, so the name may reach 991 at most.
    EXPECT_LE(nickname.right, 1120 - 129) << "the nickname keeps the right margin";
    EXPECT_GE(nickname.left, avatar.right);
    const std::wstring drawn = static_cast<CLabelUI*>(uitest::FindControl(*wnd, L"nickname"))->GetDrawnText();
    if (c.cut) {
      EXPECT_LT(avatar.left, shortAvatar.left - 100) << "a long name moves the avatar left";
      ASSERT_TRUE(drawn.ends_with(L"…")) << WideToUtf8(drawn);
      // Without its last character, the ellipsis, the drawn text must be the beginning of the full
      // name.
      EXPECT_TRUE(c.name.starts_with(drawn.substr(0, drawn.size() - 1))) << WideToUtf8(drawn);
    } else {
      EXPECT_EQ(drawn, c.name);
    }
    // The user clicks the picture itself, wherever the name put it.
    const POINT centre{(avatar.left + avatar.right) / 2, (avatar.top + avatar.bottom) / 2};
    // Must be hidden first, or the check after the click would prove nothing; the end of the loop
    // hides it again for the next case.
    ASSERT_FALSE(IsWindowVisible(*wnd->UserCenter()));
    // A drag that ends where it began is a click at a point. Unlike a click by control name, it
    // shows which control really lies there.
    ASSERT_TRUE(uitest::Drag(*wnd, centre, centre));
    EXPECT_TRUE(IsWindowVisible(*wnd->UserCenter()));
    ::ShowWindow(*wnd->UserCenter(), SW_HIDE);
  }
}

TEST_F(MainWindow, RecognisesAPictureThroughEveryState) {
  EXPECT_EQ(SingleButtons(*wnd), Buttons::NoPicture);
  const fs::path picture = TextPicture("states", {"Signed In Recognition"});
  Open(picture);
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"singleselectpicbtn"));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"imagetoolbar"));

  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
  // The click returns while the recognition still runs, so this state can be checked without
  // waiting.
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Recognising);
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"covertinggif"));
  EXPECT_FALSE(uitest::IsEnabled(*wnd, L"deletebtn"));
  // A second start while one runs is ignored.
  SendMessage(*wnd, UM_SINGLE_STATE_READY);
  // The message sent before it asks for the ready state, so the click comes as if the page were
  // free while the first recognition is still running.
  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
  ASSERT_TRUE(uitest::WaitUntil([&] { return SingleButtons(*wnd) == Buttons::Done; }, 60s));

  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Signed In Recognition");
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"ocrtextarea"));
  EXPECT_TRUE(uitest::IsEnabled(*wnd, L"deletebtn"));
  // On the clipboard at once, and again with "复制".
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"Signed In Recognition");
  // Emptied so that the next check can only be met by the copy button, not by the automatic copy.
  SetClipboardText(L"");
  ASSERT_TRUE(uitest::Click(*wnd->SinglePage(), L"copyresultbtn"));
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"Signed In Recognition");
  const fs::path result = picture.parent_path() / "states.txt";
  // In the file the last line ends with a line break too; the text area and the clipboard have
  // none there.
  EXPECT_EQ(ReadFileBytes(result), "Signed In Recognition\r\n");
  EXPECT_EQ(wnd->SinglePage()->ResultPath(), Wide(result));

  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertedbtn"));
  // The opener script is a process of its own, so its note appears some time after the click.
  EXPECT_TRUE(uitest::WaitUntil([&] { return OpenedTargets().find(result.string()) != std::string::npos; }, 5s));

  // A mode switch hides the text and returns the buttons to Ready, both ways.
  ASSERT_TRUE(uitest::Click(*wnd, L"cutbtn"));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"ocrtextarea"));
  EXPECT_FALSE(uitest::IsVisible(*wnd->SinglePage(), L"copyresultbtn"));
  // The button of the mode in force is the disabled one, so after a switch the other of the pair
  // can be pressed.
  EXPECT_FALSE(uitest::IsEnabled(*wnd, L"cutbtn"));
  ASSERT_TRUE(uitest::Click(*wnd, L"movebtn"));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  EXPECT_FALSE(uitest::IsEnabled(*wnd, L"movebtn"));

  ASSERT_TRUE(uitest::Click(*wnd, L"deletebtn"));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::NoPicture);
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"singleselectpicbtn"));
  EXPECT_TRUE(wnd->SinglePage()->PicturePath().empty());
}

TEST_F(MainWindow, FailuresKeepThePictureAndSayWhy) {
  TextPictureOptions blank;
  // With no lines to draw, the size must be given: the result is a valid picture of 320 by 200
  // that holds no text.
  blank.minWidth = 320;
  blank.minHeight = 200;
  const fs::path picture = TextPicture("blank", {}, blank);
  Open(picture);
  EXPECT_EQ(ConfirmDialogDuring([&] { Recognise(); }), FailureMessage(FailureReason::kNoText));
  // Only the result area resets; the picture stays for another try.
  ExpectReadyWith(picture);
  EXPECT_FALSE(fs::exists(picture.parent_path() / "blank.txt"));

  {
    // The environment's policy allows no time for retries, so the failure comes as a dialog. The
    // end of the scope starts the server again for the following tests.
    ServerDownScope down;
    const fs::path text = TextPicture("down", {"Service Down"});
    Open(text);
    EXPECT_EQ(ConfirmDialogDuring([&] { Recognise(); }), FailureMessage(FailureReason::kUnreachable));
    EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  }
}

// The service is away when the recognition starts: the page says that it waits, and the text
// comes once the service is back.
TEST_F(MainWindow, ARecognitionWaitsForTheServiceAndSaysSo) {
  // The policy holds for the whole process, so the test keeps the old one and sets it again after
  // the recognition.
  const RetryPolicy once = GetRetryPolicy();
  RetryPolicy waiting = once;
  // Ten minutes outlast the waits of 60 and 120 seconds below, so the client cannot give up first.
  // The short delays let it notice the returning service quickly.
  waiting.perPicture = std::chrono::minutes(10);
  waiting.firstDelay = std::chrono::milliseconds(100);
  waiting.longestDelay = std::chrono::milliseconds(500);
  SetRetryPolicy(waiting);
  const fs::path picture = TextPicture("later", {"Back Again"});
  Open(picture);
  {
    // The scope brings the server back on the same port, so the retries reach it at the address
    // they already use.
    ServerDownScope down;
    ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
    EXPECT_TRUE(uitest::WaitUntil(
        [&] { return uitest::GetText(*wnd, L"singleconverting") == L"识别服务繁忙，正在重试…"; }, 60s));
    EXPECT_TRUE(uitest::IsVisible(*wnd, L"singleconverting"));
    EXPECT_TRUE(page->IsRecognising());
  }
  EXPECT_TRUE(uitest::WaitUntil([&] { return !page->IsRecognising(); }, 120s));
  SetRetryPolicy(once);
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Done);
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "later.txt"), "Back Again\r\n");
  // The next recognition says "正在识别" again.
  EXPECT_EQ(uitest::GetText(*wnd, L"singleconverting"), L"正在识别");
}

TEST_F(MainWindow, AServiceThatDoesNotAnswerIsATimeOut) {
  const fs::path picture = TextPicture("stalled", {"No Answer"});
  Open(picture);
  // A stopped process still has its connections accepted by the kernel but answers nothing. That
  // gives a timeout, where a server that is not running gives kUnreachable.
  kill(Server().pid(), SIGSTOP);
  // This takes as long as the attemptTime of 20 seconds that the environment set, well inside the
  // minute that Recognise waits.
  const std::wstring told = ConfirmDialogDuring([&] { Recognise(); });
  // Continued before anything is checked, as the later tests use the same server.
  kill(Server().pid(), SIGCONT);
  EXPECT_EQ(told, FailureMessage(FailureReason::kTimeout));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
}

TEST_F(MainWindow, ACancelledRecognitionKeepsThePictureWritesNothingAndTellsNothing) {
  const fs::path picture = TextPicture("cancelled", {"Recognised After All"});
  Open(picture);
  // Stopped before the start, so that no answer can arrive ahead of the cancelling.
  kill(Server().pid(), SIGSTOP);
  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Recognising);
  EXPECT_EQ(uitest::GetText(*wnd, L"cancelocrbtn"), L"取消识别");
  // The request reaches the service, which holds it.
  uitest::WaitUntil([] { return false; }, 500ms);
  // No dialog is expected, so the helper normally waits out its full second before it returns an
  // empty text.
  const std::wstring told = DialogShownWithin([&] { EXPECT_TRUE(uitest::Click(*page, L"cancelocrbtn")); }, 1s);
  ExpectReadyWith(picture);
  EXPECT_FALSE(page->IsRecognising());
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"cancelocrbtn"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"covertinggif"));
  // Aborted, not left to the 20-second deadline.
  EXPECT_TRUE(uitest::WaitUntil([] { return PageThreadsRunning() == 0; }, 5s));
  kill(Server().pid(), SIGCONT);
  EXPECT_EQ(told, L"");
  EXPECT_FALSE(fs::exists(picture.parent_path() / "cancelled.txt"));

  // The same picture is started once more to show that cancelling left the page usable.
  Recognise();
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Done);
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "cancelled.txt"), "Recognised After All\r\n");
}

TEST_F(MainWindow, PictureGoneBeforeTheStartFailsWithoutSendingAnEarlierOne) {
  const fs::path earlier = TextPicture("earlier", {"Signed In Recognition"});
  Open(earlier);
  // Leaves a finished recognition behind, whose picture or text must not turn up for the next one.
  Recognise();
  const fs::path gone = TextPicture("gone", {"Gone Away"});
  Open(gone);
  // The view already shows the picture, but the start needs the file itself, so the failure is
  // kUnreadable although a picture is on the page.
  fs::remove(gone);
  EXPECT_EQ(ConfirmDialogDuring([&] { Recognise(); }), FailureMessage(FailureReason::kUnreadable));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  EXPECT_FALSE(fs::exists(gone.parent_path() / "gone.txt"));
}

TEST_F(MainWindow, TheUsersOwnFileStaysAndViewOpensTheFileWritten) {
  const fs::path picture = TextPicture("mine", {"Signed In Recognition"});
  const std::string users = "written by the user\n";
  // Takes the name the result would normally get. The client then adds .txt to the picture's full
  // name: mine.png gives mine.png.txt.
  std::ofstream(picture.parent_path() / "mine.txt", std::ios::binary) << users;
  Open(picture);
  Recognise();
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Done);
  const fs::path result = picture.parent_path() / "mine.png.txt";
  EXPECT_EQ(ReadFileBytes(result), "Signed In Recognition\r\n");
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "mine.txt"), users);
  EXPECT_EQ(wnd->SinglePage()->ResultPath(), Wide(result));
  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertedbtn"));
  // The added newline makes the match reach the end of the noted line, so a longer name that
  // begins the same does not pass.
  EXPECT_TRUE(uitest::WaitUntil([&] { return OpenedTargets().find(result.string() + "\n") != std::string::npos; }, 5s));
  // Again: the client's own result is replaced, the user's file still not.
  Open(picture);
  Recognise();
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Done);
  EXPECT_EQ(wnd->SinglePage()->ResultPath(), Wide(result));
  // This would be a further free name if the client took its own earlier result for a file of the
  // user.
  EXPECT_FALSE(fs::exists(picture.parent_path() / "mine.png (2).txt"));
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "mine.txt"), users);
}

TEST_F(MainWindow, UnwritableResultKeepsTheTextSaysWhereAndWhyAndOffersAnotherFolder) {
  const fs::path picture = TextPicture("blocked", {"Signed In Recognition"});
  const fs::path blocked = picture.parent_path() / "file";
  // A plain file in the place of a parent folder makes creating file/out fail for every user,
  // whereas missing permissions would not stop root.
  std::ofstream(blocked) << "a file where the folder should be";
  g_useCustomOutputFolder = true;
  g_customOutputFolder = Wide(blocked / "out") + L"/";
  Open(picture);
  // Refused first: the text stays, nothing is shown as saved.
  const std::wstring told = AnswerYesNoDuring([&] { Recognise(); }, false);
  // The question has to name the folder that failed, and the next check looks for the reason.
  EXPECT_NE(told.find(Wide(blocked / "out")), std::wstring::npos) << WideToUtf8(told);
  EXPECT_NE(told.find(L"无法创建"), std::wstring::npos) << WideToUtf8(told);
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Signed In Recognition");
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"ocrtextarea"));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  EXPECT_TRUE(wnd->SinglePage()->ResultPath().empty());

  // Accepted the second time: the chooser's folder takes the text and becomes the output folder.
  const fs::path chosen = NewFolder("chosen");
  // Queued ahead of the dialog, because confirming it opens the folder chooser straight away.
  uitest::AnswerNextChooser({Wide(chosen)});
  AnswerYesNoDuring([&] { Recognise(); }, true);
  // The recognition may be over before the text is saved in the chosen folder, so Done is awaited
  // separately.
  EXPECT_TRUE(uitest::WaitUntil([&] { return SingleButtons(*wnd) == Buttons::Done; }, 5s));
  EXPECT_EQ(ReadFileBytes(chosen / "blocked.txt"), "Signed In Recognition\r\n");
  EXPECT_EQ(wnd->SinglePage()->ResultPath(), Wide(chosen / "blocked.txt"));
  // The chooser's answer had no slash at its end; the stored folder has one.
  EXPECT_EQ(g_customOutputFolder, Wide(chosen) + L"/");
  EXPECT_TRUE(g_useCustomOutputFolder);
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrdirpath"), g_customOutputFolder);
}

TEST_F(MainWindow, CustomFolderIsChosenKeptAndUsed) {
  // With the source folder as the default there is nothing to change, so the button is disabled
  // until the custom folder is selected.
  EXPECT_FALSE(uitest::IsEnabled(*wnd, L"changedirpathbtn"));
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrdirpath"), g_desktopFolder);
  ASSERT_TRUE(uitest::Select(*wnd, L"customdirradio"));
  EXPECT_TRUE(g_useCustomOutputFolder);
  ASSERT_TRUE(uitest::IsEnabled(*wnd, L"changedirpathbtn"));

  uitest::CancelNextChooser();
  ASSERT_TRUE(uitest::Click(*wnd, L"changedirpathbtn"));
  EXPECT_EQ(g_customOutputFolder, g_desktopFolder) << "a cancelled chooser changes nothing";

  const fs::path output = NewFolder("output");
  // This answer ends in a slash already, and the path shown must not gain a second one.
  uitest::AnswerNextChooser({Wide(output) + L"/"});
  ASSERT_TRUE(uitest::Click(*wnd, L"changedirpathbtn"));
  EXPECT_EQ(uitest::LastChooserRequest()->mode, ChooserMode::Folder);
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrdirpath"), Wide(output) + L"/");

  // Switching to the source folder only turns the custom one off; the path chosen above must be
  // there again when it is selected once more.
  ASSERT_TRUE(uitest::Select(*wnd, L"sourcedirradio"));
  EXPECT_FALSE(g_useCustomOutputFolder);
  EXPECT_FALSE(uitest::IsEnabled(*wnd, L"ocrdirpath"));
  ASSERT_TRUE(uitest::Select(*wnd, L"customdirradio"));
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrdirpath"), Wide(output) + L"/");

  ASSERT_TRUE(uitest::Click(*wnd, L"opendirpathbtn"));
  EXPECT_TRUE(uitest::WaitUntil([&] { return OpenedTargets().find(output.string()) != std::string::npos; }, 5s));

  const fs::path picture = TextPicture("custom", {"Custom Folder Result"});
  // A file that the client did not write, under the name the result would take. The rule for the
  // user's own files holds in a custom folder as well.
  WriteFileBytes(output / "custom.txt", "an earlier result");
  Open(picture);
  Recognise();
  EXPECT_EQ(ReadFileBytes(output / "custom.png.txt"), "Custom Folder Result\r\n");
  EXPECT_EQ(ReadFileBytes(output / "custom.txt"), "an earlier result") << "not the client's to replace";
  EXPECT_FALSE(fs::exists(picture.parent_path() / "custom.txt"));
}

TEST_F(MainWindow, BothLayoutsOfTheResult) {
  const fs::path picture = TextPicture("layouts", {"First Line Here", "Second Line There"});
  Open(picture);
  Recognise();
  // In the default layout, type 0, each line of the picture is a line of the file.
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "layouts.txt"), "First Line Here\r\nSecond Line There\r\n");

  ASSERT_TRUE(uitest::Select(*wnd, L"editradio"));
  EXPECT_EQ(g_formatType, 1);
  Open(picture);
  Recognise();
  // The second run has the same file name, because the client may replace its own result.
  const std::string run = ReadFileBytes(picture.parent_path() / "layouts.txt");
  // In this layout the two lines run on. The test fixes only that no line break stands before the
  // second, not what joins them.
  EXPECT_EQ(run.find("\r\nSecond"), std::string::npos) << run;
  EXPECT_NE(run.find("First Line Here"), std::string::npos) << run;
  EXPECT_NE(run.find("Second Line There"), std::string::npos) << run;
}

TEST_F(MainWindow, CutModeSendsOnlyTheSelection) {
  TextPictureOptions apart;
  // Keeps the lines far enough apart for a selection to hold the first without touching the
  // second.
  apart.lineGap = 220;
  const fs::path picture = TextPicture("cut", {"Upper Words Only", "Lower Words Too"}, apart);
  Open(picture);
  ASSERT_TRUE(uitest::Click(*wnd, L"cutbtn"));
  SingleOCRView* view = page->View();
  // Read after the switch to cut mode, so that the mouse points below fit the picture as it lies
  // in this mode.
  const CanvasState s = view->Canvas().State();
  // Around the upper line: the picture's top 110 pixels as the view shows them.
  const POINT from{s.offsetX + 4, s.offsetY + 4}, to{s.offsetX + s.shownWidth - 4, s.offsetY + 110};
  // The mouse messages are posted, so they are handled in order while WaitUntil serves the queue.
  // The moves go in quarters of the way, step 2 being half of it.
  PostMessage(*view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  for (int step = 1; step <= 4; ++step)
    PostMessage(*view, WM_MOUSEMOVE, MK_LBUTTON,
                MAKELPARAM(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
  PostMessage(*view, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  // The drag runs from offset 4 to offset 110, a height of 106, which passes 90 only near its end.
  // The released capture shows that the button's release was handled too.
  ASSERT_TRUE(uitest::WaitUntil([&] { return view->Selection().Height() > 90 && !GetCapture(); }, 5s));
  EXPECT_EQ(view->Selection(), (RECT{from.x, from.y, to.x, to.y}));

  Recognise();
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Upper Words Only");
  EXPECT_EQ(ReadFileBytes(picture.parent_path() / "cut.txt"), "Upper Words Only\r\n");
}

TEST_F(MainWindow, CutModeWithoutSelectionSendsThePictureAsShown) {
  const fs::path picture = TextPicture("whole", {"Whole View Sent"});
  Open(picture);
  // A leftover at the path of the cut picture. If the start sent it instead of writing the present
  // view there, the expected text could not come back.
  WriteFileBytes(WideToUtf8(g_singleCutPicPath), "an old cut of another picture");
  ASSERT_TRUE(uitest::Click(*wnd, L"cutbtn"));
  Recognise();
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Whole View Sent");
}

TEST_F(MainWindow, WheelZoomsOnlyOverThePictureInMoveMode) {
  Open(TextPicture("wheel", {"Wheel"}));
  SingleOCRView* view = page->View();
  // targetZoom is the value a wheel turn sets at once; currentZoom follows it through the
  // animation.
  auto zoom = [&] { return view->Canvas().State().targetZoom; };
  // The backend gives the wheel to the window under the pointer; the page and view pass it up.
  auto turn = [&](HWND target, POINT client) {
    POINT screen = client;
    // A wheel message carries screen coordinates, unlike the button messages. The points are given
    // in the main window's client area whichever window receives the message.
    ClientToScreen(*wnd, &screen);
    // The turn stands in the high word of the first parameter, here one notch away from the user.
    SendMessage(target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<std::uint16_t>(WHEEL_DELTA)) << 16,
                MAKELPARAM(screen.x, screen.y));
    // Lets the animation end, so that the next turn and the comparisons start from a picture at
    // rest.
    view->Canvas().WaitForAnimation();
  };
  turn(*view, {300, 300});
  EXPECT_DOUBLE_EQ(zoom(), 1.0 + 0.045);
  // The animation may stop a little short of the target, hence the tolerance.
  EXPECT_NEAR(view->Canvas().State().currentZoom, zoom(), 0.011) << "the animation reached it";
  turn(*page, {800, 300});  // over the result
  turn(*wnd, {300, 650});   // over the bottom bar
  // Still the result of the one turn over the picture; had either of the last two counted, it
  // would be 1.09.
  EXPECT_DOUBLE_EQ(zoom(), 1.045);
  ASSERT_TRUE(uitest::Click(*wnd, L"cutbtn"));
  turn(*view, {300, 300});
  EXPECT_DOUBLE_EQ(zoom(), 1.045) << "no zoom in cut mode";
  ASSERT_TRUE(uitest::Click(*wnd, L"movebtn"));
  ASSERT_TRUE(uitest::Select(*wnd, L"batchocropt"));
  EXPECT_EQ(wnd->PageIndex(), 1);
  // The same point lay over the picture on the single page, so only the page in front makes the
  // difference.
  turn(*wnd, {300, 300});
  EXPECT_DOUBLE_EQ(zoom(), 1.045) << "no zoom on the batch page";
}

TEST_F(MainWindow, PictureChangedDuringRecognitionDropsTheLateText) {
  const fs::path first = TextPicture("late", {"Signed In Recognition"}), second = TextPicture("next", {"Next"});
  Open(first);
  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
  // Dropped while the first picture's request is under way, which puts a different picture on the
  // page before the answer arrives.
  uitest::DropFiles(*wnd, {Wide(second)});
  ASSERT_TRUE(uitest::WaitUntil([&] { return !page->IsRecognising(); }, 60s));
  // The late text belongs to the first picture and must not be shown beside the second, so the
  // page is Ready and not Done.
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"ocrtextarea"));
  EXPECT_TRUE(uitest::IsEnabled(*wnd, L"uploadbtn"));
  EXPECT_TRUE(uitest::IsEnabled(*wnd, L"deletebtn"));
  EXPECT_EQ(ReadFileBytes(first.parent_path() / "late.txt"), "Signed In Recognition\r\n") << "its file is still written";
}

TEST_F(MainWindow, DropsOnTheSinglePage) {
  const fs::path first = TextPicture("first", {"First"}), second = TextPicture("second", {"Second"});
  // Of several dropped files the single page opens the first.
  uitest::DropFiles(*wnd, {Wide(first), Wide(second)});
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(first));
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Ready);

  const std::wstring message = ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(second.parent_path())}); });
  EXPECT_EQ(message, L"很抱歉，不支持拖入文件夹！");
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(first)) << "nothing loaded";

  const fs::path text = first.parent_path() / "notes.txt";
  WriteFileBytes(text, "not a picture");
  EXPECT_EQ(ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(text)}); }), L"很抱歉，不支持该文件格式！");
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(first));

  // A picture signature over a file that does not decode: the open picture stays.
  const fs::path broken = first.parent_path() / "broken.png";
  // The first 120 bytes keep the PNG signature and the header chunk but cut off the picture data,
  // so the file is recognised as a PNG and fails only when decoded.
  WriteFileBytes(broken, ReadFileBytes(second).substr(0, 120));
  EXPECT_EQ(ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(broken)}); }), L"很抱歉，该文件已损坏！");
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(first));
  EXPECT_TRUE(page->View()->Canvas().HasPicture());
  EXPECT_TRUE(IsWindowVisible(*page->View()));

  ASSERT_TRUE(uitest::Select(*wnd, L"screenocropt"));
  uitest::DropFiles(*wnd, {Wide(second)});
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(first)) << "drops on the screen page are ignored";
}

TEST_F(MainWindow, APdfThatCannotBeShownSaysWhyAndKeepsThePicture) {
  const fs::path first = TextPicture("locked-first", {"First"}), folder = first.parent_path();
  const fs::path pdf = folder / "letter.pdf";
  ShellOutput("img2pdf '" + first.string() + "' -o '" + pdf.string() + "'");
  // qpdf takes the user password, the owner password and the key length in this order; opening the
  // file needs one of the two passwords.
  ShellOutput("qpdf --encrypt secret owner 256 -- '" + pdf.string() + "' '" + (folder / "locked.pdf").string() + "'");
  // A PDF keeps its cross-reference table at the end, so the first 200 bytes still look like a PDF
  // but cannot be read as a document.
  WriteFileBytes(folder / "cut.pdf", ReadFileBytes(pdf).substr(0, 200));
  Open(first);
  const struct {
    const char* name;
    std::wstring message;
  } cases[] = {
      {"locked.pdf", L"很抱歉，PDF 文件已加密，需要密码才能打开。请先去掉密码再试。"},
      {"cut.pdf", L"很抱歉，该文件已损坏！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(folder / c.name)}); }), c.message);
    // Run after each refusal: the first picture must still be open and ready, with nothing of the
    // refused document on the page.
    ExpectReadyWith(first);
  }
  uitest::DropFiles(*wnd, {Wide(pdf)});
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(pdf)) << "the same document without its password opens";
}

TEST_F(MainWindow, EveryDecodablePictureOpensAndTheTooLargeOnesSaySo) {
  const fs::path folder = NewFolder("kinds");
  const fs::path text = TextPicture("kinds-source", {"Every Kind"}), second = TextPicture("kinds-page", {"Page Two"});
  for (const char* name : {"rgba16.png", "cmyk.jpg", "rgb16.tif"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(testpictures::Converted(text, folder / name));
    uitest::DropFiles(*wnd, {Wide(folder / name)});
    EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(folder / name));
    EXPECT_TRUE(page->View()->Canvas().HasPicture());
  }
  // Both pages of a TIFF are recognised, in order.
  ASSERT_TRUE(testpictures::MultiPage({text, second}, folder / "pages.TIF"));
  uitest::DropFiles(*wnd, {Wide(folder / "pages.TIF")});
  Recognise();
  // An empty line separates the pages, so it can be told from the simple line break within a page.
  EXPECT_EQ(uitest::GetText(*wnd, L"ocrtextarea"), L"Every Kind\r\n\r\nPage Two");
  EXPECT_EQ(kitui::HeadlessClipboardText(), L"Every Kind\n\nPage Two") << "pasted with the desktop's line ends";
  EXPECT_EQ(ReadFileBytes(folder / "pages.txt"), "Every Kind\r\n\r\nPage Two\r\n");
  // An animated GIF shows its first frame and says so.
  ASSERT_TRUE(testpictures::MultiPage({text, second}, folder / "moving.gif"));
  EXPECT_EQ(ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(folder / "moving.gif")}); }),
            L"这是一张动图，将只识别它的第一帧。");
  EXPECT_EQ(wnd->SinglePage()->PicturePath(), Wide(folder / "moving.gif"));

  // A name that is not UTF-8 opens, and its result lands beside it under the same bytes.
  const fs::path odd = folder / "\xD5\xD5\xC6\xAC.JPG";
  fs::copy_file(folder / "cmyk.jpg", odd);
  // These bytes are not valid UTF-8, so Wide() would not do here. The conversion to wide text and
  // back must return exactly the same bytes.
  uitest::DropFiles(*wnd, {AnsiToWide(odd.c_str())});
  EXPECT_EQ(WideToAnsi(wnd->SinglePage()->PicturePath()), odd.string());
  Recognise();
  EXPECT_EQ(ReadFileBytes(folder / "\xD5\xD5\xC6\xAC.txt"), "Every Kind\r\n");

  // More pixels than the decoder holds: refused before anything is sent; the open picture stays.
  const fs::path huge = folder / "huge.png";
  // 40000 by 30000 is 1.2 billion pixels, above the limit of one billion that the message names.
  ASSERT_TRUE(testpictures::ClaimingPng(huge, 40000, 30000));
  EXPECT_EQ(ConfirmDialogDuring([&] { uitest::DropFiles(*wnd, {Wide(huge)}); }), L"图片过大，最大可识别10亿像素的图片！");
  EXPECT_EQ(WideToAnsi(wnd->SinglePage()->PicturePath()), odd.string());
  // Still Done from the recognition before: a refused file changes neither the picture nor its
  // result.
  EXPECT_EQ(SingleButtons(*wnd), Buttons::Done);
}

TEST_F(MainWindow, ToolBarZoomsAndFitsOnlyInMoveMode) {
  TextPictureOptions wide;
  // Twice the width of the 528 pixel view, so the fitted zoom is exactly 0.5.
  wide.minWidth = 1056;
  Open(TextPicture("toolbar", {"Tool Bar"}, wide));
  SingleOCRView* view = page->View();
  auto state = [&] {
    // The state is read only once the animation is over, so each check sees the end of the click
    // before it.
    view->Canvas().WaitForAnimation();
    return view->Canvas().State();
  };
  EXPECT_DOUBLE_EQ(state().targetZoom, 0.5) << "opened fitted: a 1056 pixel wide picture in the 528 pixel view";
  ASSERT_TRUE(uitest::Click(*wnd, L"zoominbtn"));
  // One click changes the zoom by 0.06: from 0.5 up to 0.56, and the two clicks back lead to 0.44.
  EXPECT_DOUBLE_EQ(state().targetZoom, 0.56);
  ASSERT_TRUE(uitest::Click(*wnd, L"zoomoutbtn"));
  ASSERT_TRUE(uitest::Click(*wnd, L"zoomoutbtn"));
  EXPECT_DOUBLE_EQ(state().targetZoom, 0.44);
  ASSERT_TRUE(uitest::Click(*wnd, L"adaptationbtn"));
  EXPECT_DOUBLE_EQ(state().targetZoom, 0.5) << "a 1056 pixel wide picture in the 528 pixel view";
  // At the fitted zoom the picture fills the view's width, which leaves no margin on the left.
  EXPECT_EQ(state().offsetX, 0);
  ASSERT_TRUE(uitest::Click(*wnd, L"cutbtn"));
  ASSERT_TRUE(uitest::Click(*wnd, L"zoominbtn"));
  EXPECT_DOUBLE_EQ(state().targetZoom, 0.5) << "cut mode keeps what it froze";
}

TEST_F(MainWindow, TitleBarMenuMinimiseAndPdfOffer) {
  ASSERT_TRUE(uitest::Click(*wnd, L"menubtn"));
  ASSERT_TRUE(IsWindowVisible(*wnd->Menu()));
  RECT menu;
  GetWindowRect(*wnd->Menu(), &menu);
  POINT anchor{961, 35};
  // The menu's corner is fixed in the window's client area, while GetWindowRect gives screen
  // coordinates.
  ClientToScreen(*wnd, &anchor);
  EXPECT_EQ(menu.left, anchor.x);
  EXPECT_EQ(menu.top, anchor.y);

  ASSERT_TRUE(uitest::Click(*wnd, L"pdfconvertbtn"));
  // The animation takes the button's place while the offer runs, so exactly one of the two is
  // visible.
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"pdfconvertgif"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"pdfconvertbtn"));
  EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::IsVisible(*wnd, L"pdfconvertbtn"); }, 30s))
      << "the button comes back when the offer ends";
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"pdfconvertgif"));

  ASSERT_TRUE(uitest::Click(*wnd, L"minibtn"));
  EXPECT_TRUE(IsIconic(*wnd));
  // The message has to restore a minimised window, not merely bring a visible one to the front.
  SendMessage(*wnd, UM_ACTIVATE_INSTANCE);
  EXPECT_FALSE(IsIconic(*wnd));
  EXPECT_TRUE(IsWindowVisible(*wnd));
}

TEST_F(MainWindow, PagesSwitchWithTheirConvertButtons) {
  ASSERT_TRUE(uitest::Select(*wnd, L"batchocropt"));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"batchconvertbtn"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"singleconvertbtn"));
  EXPECT_FALSE(IsWindowVisible(*page));
  // Here the page is changed by code and not by its radio button, and the button must follow the
  // page.
  wnd->ShowPage(2);
  EXPECT_TRUE(uitest::IsSelected(*wnd, L"screenocropt"));
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"screenconvertbtn"));
  ASSERT_TRUE(uitest::Select(*wnd, L"singleocropt"));
  EXPECT_TRUE(IsWindowVisible(*page));
  EXPECT_EQ(wnd->PageIndex(), 0);
}

TEST(SignedOut, StartAsksForTheLoginWindowAndStartsNothing) {
  // Comes before the window, which would otherwise sign in from the saved file. For that reason
  // this test does not use the MainWindow fixture, whose SetUp opens the window first.
  SignedOutScope signedOut;
  auto wnd = OpenMainWindow();
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"loginbtn"));
  EXPECT_FALSE(uitest::IsVisible(*wnd, L"nickname"));
  const fs::path picture = NewFolder("signed-out") / "signed-out.png";
  ASSERT_TRUE(RenderTextPicture(picture, {"Signed Out"}));
  // With a picture on the page the start button is enabled, so the click gets as far as the
  // sign-in check.
  uitest::DropFiles(*wnd, {Wide(picture)});
  ASSERT_TRUE(uitest::Click(*wnd, L"singleconvertbtn"));
  EXPECT_EQ(wnd->loginRequests, 1);
  EXPECT_FALSE(wnd->SinglePage()->IsRecognising());
  EXPECT_TRUE(uitest::IsVisible(*wnd, L"singleconvertbtn"));
  ASSERT_TRUE(uitest::Click(*wnd, L"loginbtn"));
  // TestMainWnd only counts the requests, so no login window opens; the start and the login button
  // have each asked once.
  EXPECT_EQ(wnd->loginRequests, 2);
  // Closed here, while the scope still lives; the saved sign-in returns only after the window is
  // gone.
  CloseMainWindow(wnd);
}

}  // namespace
