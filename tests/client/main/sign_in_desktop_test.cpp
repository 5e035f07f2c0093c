// Signing in with the real program on its own X display, the real WebKitGTK pages of a real
// pelornocr-server, driven with xdotool: recognition asks for the login window; the QQ, WeChat and
// bind-phone windows are reached and left; a link for a new window goes to the browser; a new user
// registers and stays signed in across a restart; signing out from the account pop-up forgets the
// saved sign-in. Screenshots of each state stay in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kit/ui/types.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_home.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"
#include "tests/support/screen_shot.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The tests form one story told in order: they share a single running program through static
// members, and each starts from the windows, loaded picture and sign-in state the one before left
// behind, so they cannot be reordered or run singly. Native windows are found by title and clicked
// at fixed offsets, while web pages are mostly worked by tabbing a counted number of times. Since
// the program runs as a separate process, its state is read from screen pixels, window geometry
// and files.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Owns the home and, through it, the server; it is created in SetUp and released in TearDown so
// that its lifetime lies within the Xvfb display's.
std::unique_ptr<DesktopHome> g_home;
// g_savedSignIn is the file whose presence or absence tells whether the program remembers the
// user.
fs::path g_program, g_picture, g_browserRecord, g_savedSignIn;

// The desktop with the program and no saved sign-in, a picture to recognise and a browser that
// notes what it opens.
class ProgramWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    g_home.reset(new DesktopHome("client-sign-in-desktop-test", {"Desktop", "pictures"}, {"PelornOCR"}));
    const fs::path home = g_home->path();
    g_browserRecord = home / "browser-opened";
    // Done before any test starts the program, so that the program finds this browser when it
    // opens a link.
    InstallRecordingBrowser(g_browserRecord);
    g_program = g_home->programs() / "PelornOCR";
    g_savedSignIn = home / "data" / "PelornOCR" / "ud";
    g_picture = home / "pictures" / "signin.png";
    ASSERT_TRUE(RenderTextPicture(g_picture, {"Signed In Through The Page"}));
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  void TearDown() override { g_home.reset(); }
};

// Environments are set up in the order they are registered and torn down in reverse. Within a
// file, variables initialise from top to bottom, so this line has to stay below kXvfb for the
// display to exist first.
const auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ProgramWorld);

// Constructing one takes the screenshot and saves it under the name given; using a name again
// replaces the earlier picture.
struct Shot : ScreenShot {
  explicit Shot(const std::string& name) : ScreenShot(PELORN_SCREENSHOT_DIR "/" + name) {}
};

// Tells colour from grey by the spread of the channels. Pixel 0x3070C0 has 48, 112 and 192, a
// spread of 144, and counts; grey 0x808080 has a spread of 0 and does not.
bool Saturated(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}
// The pages' blue buttons.
bool PageBlue(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0xE0; }

// The anchors make the pattern match the whole title, and the single quotes keep the shell from
// touching it. The result is empty when no such window is visible.
std::string VisibleWindow(const std::string& name) { return VisibleWindowId("'^" + name + "$'"); }

// The screen rectangle of a visible window.
RECT WindowRect(const std::string& id) {
  const WindowGeometry g = GetWindowGeometry(id);
  return {g.x, g.y, g.x + g.width, g.y + g.height};
}

// Waits for the screen to stop changing after the click, so that callers can measure or type at
// once.
void ClickAt(int x, int y) {
  RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  ScreenSettles();
}

// Everything is static because googletest builds a new fixture object for each test while the
// program runs on across them.
class SignInDesktop : public ::testing::Test {
 protected:
  static void Start() {
    s_pid = SpawnProgram({g_program.string()});
    ASSERT_GT(s_pid, 0);
    ASSERT_TRUE(Eventually([] { return !VisibleWindow("PelornOCR文字识别").empty(); }, 20s));
    ScreenSettles();
    // The window's position is measured at each start, since all later clicks and pixel areas are
    // relative to it.
    const RECT main = WindowRect(VisibleWindow("PelornOCR文字识别"));
    s_origin = {main.left, main.top};
  }
  static void Quit() {
    At(kClose);
    EXPECT_EQ(WaitForExit(s_pid, 10s), 0);
    // Marks the program as gone, so that the suite's clean-up does not try to stop it again.
    s_pid = -1;
  }
  static void TearDownTestSuite() {
    // Only for a run that broke off early: a zero wait returning a negative value means the
    // program is still running and must be stopped.
    if (s_pid > 0 && WaitForExit(s_pid, 0ms) < 0) StopProgram(s_pid);
  }
  // Takes a point inside the main window. With the window at (400, 180), kClose {1093, 18} is
  // clicked at (1493, 198).
  static void At(POINT p) { ClickAt(s_origin.x + p.x, s_origin.y + p.y); }
  static RECT OnScreen(RECT r) { return {r.left + s_origin.x, r.top + s_origin.y, r.right + s_origin.x, r.bottom + s_origin.y}; }
  // Signed in: the coloured avatar where the grey sign-in icon was.
  static bool SignedInLook(const std::string& shot) { return Shot(shot).Count(OnScreen({850, 38, 1000, 82}), Saturated) > 300; }

  // Waits for a web window's page to show; its screen rectangle.
  static RECT PageShown(const std::string& window, const std::string& shot) {
    std::string id;
    EXPECT_TRUE(Eventually([&] { return !(id = VisibleWindow(window)).empty(); }, 30s)) << window << " never showed";
    if (id.empty()) return {};
    const RECT rect = WindowRect(id);
    // The window shows before its page has been drawn, so it is the blue of the page's buttons
    // that tells that the content is there.
    EXPECT_TRUE(Eventually([&] { return Shot(shot).Count(rect, PageBlue) > 200; }, 40s)) << window << ": no page";
    ScreenSettles();
    // Taken again after settling, so that the saved picture shows the finished page. The braces
    // matter: with parentheses the line would declare a variable named shot.
    Shot{shot};
    return rect;
  }
  // Puts the keyboard at the start of the page, then moves on by tabs.
  static void FocusPage(const RECT& window, int tabs) {
    // Clicking inside the page gives it the keyboard. The tab counts passed by the tests follow
    // the order of the page's links and fields, so a change there means new counts here.
    ClickAt(window.left + 14, window.top + 48);
    for (int i = 0; i < tabs; ++i) PressKeys("Tab");
  }
  static bool Gone(const std::string& window) {
    return Eventually([&] { return VisibleWindow(window).empty(); }, 10s);
  }

  static void OpenPicture() {
    At(kSelectPicture);
    ASSERT_TRUE(ChooseInGtkChooser("请选择一个文件", g_picture.string()));
  }

  static inline pid_t s_pid = -1;
  static inline POINT s_origin;
  // Offsets from the top left corner of the main window, which is 1120 by 720; a change of its
  // layout has to be carried over here.
  static constexpr POINT kSelectPicture{301, 361}, kStart{1007, 672}, kClose{1093, 18}, kLogin{967, 60};
};

TEST_F(SignInDesktop, StartingRecognitionSignedOutOpensTheLoginWindow) {
  ASSERT_FALSE(fs::exists(g_savedSignIn));
  Start();
  EXPECT_FALSE(SignedInLook("signin-1-signed-out.png"));
  OpenPicture();
  At(kStart);
  const RECT login = PageShown("CRegisterLoginWnd", "signin-2-login-window.png");
  EXPECT_EQ(login.right - login.left, 322);
  EXPECT_EQ(login.bottom - login.top, 471);
  // The login window is centred on the main one: (1120 - 322) / 2 puts it 399 to the right, and
  // (720 - 471) / 2, cut to a whole number, 124 down.
  EXPECT_EQ(login.left, s_origin.x + (1120 - 322) / 2);
  EXPECT_EQ(login.top, s_origin.y + (720 - 471) / 2);
  EXPECT_FALSE(fs::exists(g_picture.parent_path() / "signin.txt")) << "nothing was recognised";
}

TEST_F(SignInDesktop, ANewWindowLinkGoesToTheBrowser) {
  // Goes on with the login window that the test before left open.
  const RECT login = WindowRect(VisibleWindow("CRegisterLoginWnd"));
  FocusPage(login, 7);  // the agreement link
  PressKeys("Return");
  EXPECT_TRUE(Eventually([] { return ReadFileBytes(g_browserRecord).find("/about") != std::string::npos; }, 10s));
  // Comparing the whole record, and not just searching it, also shows that the link was opened
  // only once.
  EXPECT_EQ(ReadFileBytes(g_browserRecord), g_home->server().baseAddress() + "/about\n");
  EXPECT_FALSE(VisibleWindow("CRegisterLoginWnd").empty()) << "the login window stays";
}

TEST_F(SignInDesktop, QQWeChatAndBindPhoneWindowsComeAndGo) {
  RECT login = WindowRect(VisibleWindow("CRegisterLoginWnd"));
  FocusPage(login, 8);  // "QQ登录"
  PressKeys("Return");
  RECT qq = PageShown("CQQLoginWnd", "signin-3-qq-window.png");
  EXPECT_TRUE(Gone("CRegisterLoginWnd"));
  EXPECT_EQ(qq.right - qq.left, 670);
  ClickAt(qq.right - 16, qq.top + 16);  // its close button
  login = PageShown("CRegisterLoginWnd", "signin-4-login-again.png");
  EXPECT_TRUE(Gone("CQQLoginWnd"));

  FocusPage(login, 9);  // "微信登录"
  PressKeys("Return");
  const RECT wechat = PageShown("CWeChatLoginWnd", "signin-5-wechat-window.png");
  FocusPage(wechat, 4);  // "返回手机号登录"
  PressKeys("Return");
  login = PageShown("CRegisterLoginWnd", "signin-6-login-again.png");
  EXPECT_TRUE(Gone("CWeChatLoginWnd"));

  // A QQ number never seen before needs a mobile number first.
  FocusPage(login, 8);
  PressKeys("Return");
  qq = PageShown("CQQLoginWnd", "signin-7-qq-window.png");
  FocusPage(qq, 1);
  TypeText("81234567");
  PressKeys("Tab");
  TypeText("qqsecret1");
  PressKeys("Return");
  const RECT bind = PageShown("CBindCellPhoneWnd", "signin-8-bind-phone.png");
  EXPECT_TRUE(Gone("CQQLoginWnd"));
  ClickAt(bind.left + 161, bind.top + 294);  // "暂不绑定"
  EXPECT_TRUE(Gone("CBindCellPhoneWnd"));
  // Declining to bind a number ends the sign-in altogether: the login window does not come back
  // and the user stays signed out.
  EXPECT_TRUE(VisibleWindow("CRegisterLoginWnd").empty());
  EXPECT_FALSE(SignedInLook("signin-9-back-to-main.png"));
}

TEST_F(SignInDesktop, RegisteringSignsInAndRecognitionWorks) {
  At(kLogin);
  const RECT login = PageShown("CRegisterLoginWnd", "signin-10-login.png");
  FocusPage(login, 2);  // "注册"
  PressKeys("Return");
  // From here each tab moves to the next field of the form: number, password, nickname.
  PressKeys("Tab");
  TypeText("13912345678");
  PressKeys("Tab");
  TypeText("secret12");
  PressKeys("Tab");
  TypeText("DeskUser");
  PressKeys("Return");
  EXPECT_TRUE(Gone("CRegisterLoginWnd"));
  ASSERT_TRUE(Eventually([] { return SignedInLook("signin-11-signed-in.png"); }, 10s));
  ScreenSettles();
  Shot shot("signin-11-signed-in.png");
  // The mask keeps the top three bits of each channel, so a pixel counts when all three are at
  // least 224: 0xE5F0FF does, 0xDFFFFF does not.
  EXPECT_GT(shot.Count(OnScreen({800, 45, 992, 78}), [](std::uint32_t p) { return (p & 0xE0E0E0) == 0xE0E0E0; }), 30)
      << "the nickname in white";
  EXPECT_TRUE(fs::exists(g_savedSignIn)) << "remembered";

  // The picture chosen in the first test is still loaded, so starting is enough.
  At(kStart);
  const fs::path result = g_picture.parent_path() / "signin.txt";
  // The file may exist for a moment before its text is in it, hence the check of its size.
  ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 60s));
  EXPECT_EQ(ReadFileBytes(result), "Signed In Through The Page\r\n");
  EXPECT_TRUE(VisibleWindow("CRegisterLoginWnd").empty());
}

TEST_F(SignInDesktop, RestartSignsInAutomatically) {
  Quit();
  Start();
  EXPECT_TRUE(Eventually([] { return SignedInLook("signin-12-restarted.png"); }, 10s));
}

TEST_F(SignInDesktop, SigningOutForgetsTheSavedSignIn) {
  // Finds the avatar by its coloured pixels, so the click below lands in its middle wherever it
  // sits within this area.
  const RECT avatar = Shot("signin-13-before-sign-out.png").Box(OnScreen({850, 38, 1000, 82}), Saturated);
  ASSERT_FALSE(avatar.IsEmpty());
  ClickAt((avatar.left + avatar.right) / 2, (avatar.top + avatar.bottom) / 2);
  std::string popUp;
  ASSERT_TRUE(Eventually([&] { return !(popUp = VisibleWindow("UserCenterInfoWnd")).empty(); }, 5s));
  const RECT rect = WindowRect(popUp);
  EXPECT_EQ(rect.left, s_origin.x + 746);
  EXPECT_EQ(rect.top, s_origin.y + 81);
  ScreenSettles();
  Shot("signin-14-account-pop-up.png");
  ClickAt(rect.left + 12 + 37, rect.top + 116 + 16);  // "退出登录"
  EXPECT_TRUE(Eventually([] { return !fs::exists(g_savedSignIn); }, 5s));
  EXPECT_TRUE(Eventually([] { return VisibleWindow("UserCenterInfoWnd").empty(); }, 5s)) << "the pop-up closes";
  EXPECT_TRUE(Eventually([] { return !SignedInLook("signin-15-signed-out.png"); }, 5s));
  Quit();
  Start();
  // An absence cannot be waited for: checked at once, the test could pass before an automatic
  // sign-in had time to show.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(SignedInLook("signin-16-next-start.png"));
  Quit();
}

}  // namespace
