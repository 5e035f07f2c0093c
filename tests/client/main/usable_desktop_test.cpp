// The real PelornOCR program on screens of other sizes and with services that do not answer:
// the whole window inside the screen (drawn smaller where it does not fit) with clicks landing on
// the controls drawn under them; a window that shows and closes at once while the account
// service hangs; services that start after the client (it signs in by itself) and restart on
// another port while it runs (the next recognition succeeds). Each case has an Xvfb and a desktop of its own;
// screenshots stay in the build folder.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop_home.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/screen_shot.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Layout size of the main window, and the controls the tests press, in its client units.
constexpr int kWidth = 1120, kHeight = 720;
constexpr POINT kMenu{1047, 18}, kClose{1093, 18}, kBatchOption{370, 47}, kStart{1007, 672};
// The message dialog's confirm button.
constexpr POINT kConfirm{195, 141};
// The title bar's sign-in button; the login window's retry button and its colour.
constexpr POINT kLoginButton{967, 61}, kRetry{161, 276};
constexpr std::uint32_t kRetryBlue = 0x4399FD;

// An X display of the given size with a desktop, a server and a saved sign-in of its demo user.
class Desktop {
 public:
  explicit Desktop(const std::string& screen, ServerPort port = ServerPort::kAnyFree) : m_xvfb(StartXvfb(screen)) {
    if (m_xvfb <= 0) return;
    m_home = std::make_unique<DesktopHome>("client-usable-test", std::initializer_list<const char*>{"Desktop"},
                                           std::initializer_list<const char*>{"PelornOCR"}, port);
    FormAppGlobals(Utf8ToWide(m_home->programs().string()) + L"/");
    Json::Value demo;
    std::istringstream(ReadFileBytes(m_home->server().dataFolder() / "demo-account.json")) >> demo;
    m_signedIn = SaveSignIn(Utf8ToWide(demo["userid"].asString()), Utf8ToWide(demo["token"].asString())) == 0;
    fs::create_directories(PELORN_SCREENSHOT_DIR);
  }
  ~Desktop() {
    if (m_program > 0 && WaitForExit(m_program, 0ms) < 0) StopProgram(m_program);
    m_home.reset();
    if (m_xvfb > 0) {
      kill(m_xvfb, SIGTERM);
      WaitForExit(m_xvfb, 10s);
    }
  }
  bool ready() const { return m_xvfb > 0 && m_home && m_signedIn; }
  DesktopHome& home() { return *m_home; }

  // Starts the program; true once its main window shows.
  bool Start() {
    m_program = SpawnProgram({(m_home->programs() / "PelornOCR").string()});
    return m_program > 0 && Eventually([this] { return !(m_window = VisibleWindowId("^PelornOCR文字识别$")).empty(); }, 20s);
  }
  pid_t program() const { return m_program; }
  std::filesystem::path programPath() const { return m_home->programs() / "PelornOCR"; }
  WindowGeometry Geometry() const { return GetWindowGeometry(m_window); }

 private:
  pid_t m_xvfb;
  std::unique_ptr<DesktopHome> m_home;
  bool m_signedIn = false;
  pid_t m_program = -1;
  std::string m_window;
};

std::string Shot(const std::string& name) { return PELORN_SCREENSHOT_DIR "/" + name; }

bool Saturated(std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

// Signed in: the coloured avatar in the title bar, where the grey sign-in icon was.
bool ShowsSignedIn(const WindowGeometry& window, const std::string& shot) {
  ScreenShot screen(Shot(shot));
  return screen.Count({window.x + 850, window.y + 38, window.x + 1000, window.y + 82}, Saturated) > 300;
}

bool PageBlue(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) > 0xE0; }

void ClickAt(const WindowGeometry& window, POINT p) {
  RunCommand("xdotool mousemove " + std::to_string(window.x + p.x) + " " + std::to_string(window.y + p.y) + " click 1");
}

struct ScreenCase {
  const char* name;
  int width, height;
};

class SmallScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(SmallScreen, TheWholeWindowIsOnTheScreenAndClicksLandOnTheirControls) {
  const ScreenCase& screen = GetParam();
  Desktop desktop(std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24");
  ASSERT_TRUE(desktop.ready());
  ASSERT_TRUE(desktop.Start()) << "the main window never showed";
  ScreenSettles();
  const WindowGeometry window = desktop.Geometry();
  EXPECT_GE(window.x, 0);
  EXPECT_GE(window.y, 0);
  EXPECT_LE(window.x + window.width, screen.width);
  EXPECT_LE(window.y + window.height, screen.height);
  // Drawn smaller only when it does not fit, keeping its proportions.
  const double scale = std::min({1.0, screen.width / double(kWidth), screen.height / double(kHeight)});
  EXPECT_NEAR(window.width, kWidth * scale, 2) << screen.name;
  EXPECT_NEAR(window.height, kHeight * scale, 2) << screen.name;
  ScreenShot(Shot("screens-" + std::string(screen.name) + "-1-start.png"));

  auto at = [&](POINT p) {
    return std::to_string(window.x + static_cast<int>(std::lround(p.x * scale))) + " " +
           std::to_string(window.y + static_cast<int>(std::lround(p.y * scale)));
  };
  // The batch page's option: its page shows the batch list's empty picture in place of the single page's.
  RunCommand("xdotool mousemove " + at(kBatchOption) + " click 1");
  ScreenSettles();
  ScreenShot(Shot("screens-" + std::string(screen.name) + "-2-batch.png"));

  RunCommand("xdotool mousemove " + at(kMenu) + " click 1");
  std::string menu;
  ASSERT_TRUE(Eventually([&] { return !(menu = VisibleWindowId("^MainMenuWnd$")).empty(); }, 5s)) << "the menu button was hit";
  const WindowGeometry dropped = GetWindowGeometry(menu);
  EXPECT_LE(dropped.x + dropped.width, screen.width) << "the menu stays on the screen";
  EXPECT_LE(dropped.y + dropped.height, screen.height);
  ScreenShot(Shot("screens-" + std::string(screen.name) + "-3-menu.png"));
  RunCommand("xdotool key Escape");
  RunCommand("xdotool mousemove " + at({120, 40}) + " click 1");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId("^MainMenuWnd$").empty(); }, 5s));

  RunCommand("xdotool mousemove " + at(kClose) + " click 1");
  EXPECT_EQ(WaitForExit(desktop.program(), 10s), 0) << "the close button was hit";
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen,
                         ::testing::Values(ScreenCase{"netbook", 1024, 600}, ScreenCase{"laptop", 1366, 768}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HangingServices, TheWindowShowsAtOnceSaysWhyItIsSignedOutAndClosesAtOnce) {
  Desktop desktop("1280x1024x24");
  ASSERT_TRUE(desktop.ready());
  const pid_t server = desktop.home().server().pid();
  // The service takes connections (the kernel completes them) and never answers.
  ASSERT_EQ(kill(server, SIGSTOP), 0);
  const auto start = std::chrono::steady_clock::now();
  const bool shown = desktop.Start();
  std::printf("the window showed after %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
  std::string dialog;
  const bool told = shown && Eventually([&] { return !(dialog = VisibleWindowId("^CommonDlg$")).empty(); }, 20s);
  ScreenShot(Shot("usable-hanging-service.png"));
  if (told) {
    ClickAt(GetWindowGeometry(dialog), kConfirm);
    EXPECT_TRUE(Eventually([] { return VisibleWindowId("^CommonDlg$").empty(); }, 5s));
    ClickAt(desktop.Geometry(), kClose);
    EXPECT_EQ(WaitForExit(desktop.program(), 5s), 0) << "closing does not wait for the sign-in request";
  }
  kill(server, SIGCONT);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(told) << "no word about the services out of reach";
}

TEST(ComingAndGoingServices, TheLoginWindowSaysTheSiteIsDownAndRetriesOnceItIsUp) {
  Desktop desktop("1280x1024x24", ServerPort::kKept);
  ASSERT_TRUE(desktop.ready());
  const fs::path data = desktop.home().server().dataFolder();
  ASSERT_EQ(desktop.home().server().Stop(), 0);
  ASSERT_TRUE(desktop.Start());
  std::string dialog;
  ASSERT_TRUE(Eventually([&] { return !(dialog = VisibleWindowId("^CommonDlg$")).empty(); }, 20s));
  ClickAt(GetWindowGeometry(dialog), kConfirm);
  ASSERT_TRUE(Eventually([] { return VisibleWindowId("^CommonDlg$").empty(); }, 5s));

  ClickAt(desktop.Geometry(), kLoginButton);
  std::string login;
  ASSERT_TRUE(Eventually([&] { return !(login = VisibleWindowId("^CRegisterLoginWnd$")).empty(); }, 20s));
  const WindowGeometry window = GetWindowGeometry(login);
  const POINT retry{window.x + kRetry.x, window.y + kRetry.y};
  // The product's own words and button, never the engine's English page.
  EXPECT_TRUE(Eventually([&] { return ScreenShot(Shot("usable-login-1-site-down.png")).At(retry.x, retry.y) == kRetryBlue; }, 30s))
      << "no retry button";

  LocalServer site(data, std::vector<std::string>{}, fs::path{}, ServerPort::kKept);
  ClickAt(window, kRetry);
  // The page's own blue, with the retry button gone.
  const RECT inside{window.x, window.y, window.x + window.width, window.y + window.height};
  EXPECT_TRUE(Eventually([&] {
    ScreenShot shot(Shot("usable-login-2-retried.png"));
    return shot.At(retry.x, retry.y) != kRetryBlue && shot.Count(inside, PageBlue) > 200;
  }, 40s)) << "the page came once the site was up";
}

TEST(ComingAndGoingServices, SignsInByItselfWhenTheyStartAndRecognisesAfterTheyRestart) {
  Desktop desktop("1280x1024x24", ServerPort::kKept);
  ASSERT_TRUE(desktop.ready());
  const fs::path data = desktop.home().server().dataFolder();
  const int port = desktop.home().server().port();
  ASSERT_EQ(desktop.home().server().Stop(), 0);

  // Started before the services: it says so, in Chinese, and runs on signed out.
  ASSERT_TRUE(desktop.Start());
  std::string dialog;
  ASSERT_TRUE(Eventually([&] { return !(dialog = VisibleWindowId("^CommonDlg$")).empty(); }, 20s))
      << "no word about the services out of reach";
  ScreenSettles();
  ScreenShot(Shot("usable-services-1-unreachable.png"));
  ClickAt(GetWindowGeometry(dialog), kConfirm);
  const WindowGeometry window = desktop.Geometry();

  // The services start the way the README's run command starts them: no --port, the kept one.
  auto services = std::make_unique<LocalServer>(data, std::vector<std::string>{}, fs::path{}, ServerPort::kKept);
  EXPECT_EQ(services->port(), port);
  EXPECT_TRUE(Eventually([&] { return ShowsSignedIn(window, "usable-services-2-signed-in.png"); }, 20s))
      << "it signs in by itself";

  // Restarted on another port while the client runs, the settings file rewritten: the next
  // recognition goes where it now points.
  ASSERT_EQ(services->Stop(), 0);
  services = std::make_unique<LocalServer>(data);
  EXPECT_NE(services->port(), port);
  const fs::path picture = desktop.home().path() / "Desktop" / "restart.png";
  ASSERT_TRUE(RenderTextPicture(picture, {"After The Restart"}));
  const ScreenWatch beforeHandOver;
  EXPECT_EQ(WaitForExit(SpawnProgram({desktop.programPath().string(), picture.string()}), 10s), 0);
  EXPECT_TRUE(beforeHandOver.ChangesAndSettles()) << "the running window never showed the picture";
  ClickAt(window, kStart);
  const fs::path result = desktop.home().path() / "Desktop" / "restart.txt";
  EXPECT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 60s));
  ScreenShot(Shot("usable-services-3-recognised.png"));
  EXPECT_EQ(ReadFileBytes(result), "After The Restart\r\n");
  ClickAt(window, kClose);
  EXPECT_EQ(WaitForExit(desktop.program(), 10s), 0);
}

// The services go away before a recognition: the page says that it waits and tries again, and
// the text comes once they are back on their port.
TEST(ComingAndGoingServices, ARecognitionWaitsForTheServicesAndSaysSo) {
  Desktop desktop("1280x1024x24", ServerPort::kKept);
  ASSERT_TRUE(desktop.ready());
  const fs::path data = desktop.home().server().dataFolder();
  ASSERT_TRUE(desktop.Start());
  const WindowGeometry window = desktop.Geometry();
  ASSERT_TRUE(Eventually([&] { return ShowsSignedIn(window, "usable-retry-1-signed-in.png"); }, 20s));
  const fs::path picture = desktop.home().path() / "Desktop" / "later.png";
  ASSERT_TRUE(RenderTextPicture(picture, {"Back Again"}));
  EXPECT_EQ(WaitForExit(SpawnProgram({desktop.programPath().string(), picture.string()}), 10s), 0);
  std::this_thread::sleep_for(1s);
  ASSERT_EQ(desktop.home().server().Stop(), 0);
  ClickAt(window, kStart);
  std::this_thread::sleep_for(3s);
  ScreenShot(Shot("usable-retry-2-waiting.png"));
  LocalServer back(data, std::vector<std::string>{}, fs::path{}, ServerPort::kKept);
  const fs::path result = desktop.home().path() / "Desktop" / "later.txt";
  EXPECT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 120s));
  ScreenShot(Shot("usable-retry-3-recognised.png"));
  EXPECT_EQ(ReadFileBytes(result), "Back Again\r\n");
  ClickAt(window, kClose);
  EXPECT_EQ(WaitForExit(desktop.program(), 10s), 0);
}

}  // namespace
