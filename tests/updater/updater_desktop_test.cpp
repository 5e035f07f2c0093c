// The update program on a real X display (its own Xvfb) against a real pelornocr-server, driven
// with xdotool: a fresh server offers nothing; the real client's start offers a published update
// and installs it, ending the client only once the installer is verified; the main menu's check
// without an update, a second start while one runs; an installer changed on the server and one
// that fails, each leaving the user with a running client and the reason.
// Every program runs in a PID namespace of its own (pelorn-isolated-run), so the client the
// update program ends is the one the test started. Screenshots stay in the build folder for a look.
#include <cairo.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/app/dialog_mark.h"
#include "kit/win/shown_mark.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"
#include "tests/updater/served_release.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

// The user's folders, the server, and a program folder holding the update program and the
// client program, whose settings point at the server.
class DesktopWorld : public ::testing::Environment {
 public:
  void SetUp() override {
    s_home = std::make_unique<TempFolder>("pelorn-updater-desktop");
    const fs::path home = s_home->path();
    UsePrivateHome(home);
    fs::create_directories(home / "programs");
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("PELORN_INSTALLER_LOG");
    unsetenv("PELORN_UI_BACKEND");
    fs::copy_file(PELORN_BIN_DIR "/PelornOCRUpdate", home / "programs" / "PelornOCRUpdate");
    fs::copy_file(PELORN_BIN_DIR "/PelornOCR", home / "programs" / "PelornOCR");
    s_server = std::make_unique<LocalServer>();
    setenv("PELORN_SETTINGS", s_server->settingsFile().c_str(), 1);
    fs::create_directories(PELORN_SCREENSHOTS);
  }
  void TearDown() override {
    s_server.reset();
    s_home.reset();
  }

  static LocalServer& Server() { return *s_server; }
  static fs::path Program(const char* name) { return s_home->path() / "programs" / name; }
  // Where the update program stores the downloaded installer.
  static fs::path StoredInstaller(const fs::path& served) {
    return s_home->path() / "data" / served.filename();
  }

 private:
  static inline std::unique_ptr<TempFolder> s_home;
  static inline std::unique_ptr<LocalServer> s_server;
};

auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
auto* const kWorld = ::testing::AddGlobalTestEnvironment(new DesktopWorld);

// Starts the program with its arguments in a PID namespace of its own.
pid_t Start(const fs::path& program, std::vector<std::string> args = {}) {
  args.insert(args.begin(), {PELORN_ISOLATED_RUN, program.string()});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// The exit code once the program and everything it started have ended; nothing when that takes
// longer than the timeout (the program is then killed).
std::optional<int> ExitCode(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct ScreenWindow {
  std::string xid;
  int x = 0, y = 0, width = 0, height = 0;
};

// The visible window with exactly this title, once it shows; an empty xid when it does not.
ScreenWindow WaitForWindow(const std::string& title) {
  ScreenWindow window;
  WaitFor([&] {
    window.xid = FirstLine(RunCommand("xdotool search --onlyvisible --name ^" + title + "$"));
    return !window.xid.empty();
  });
  if (window.xid.empty()) return window;
  std::istringstream shell(RunCommand("xdotool getwindowgeometry --shell " + window.xid));
  for (std::string line; std::getline(shell, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") window.x = value;
    if (key == "Y") window.y = value;
    if (key == "WIDTH") window.width = value;
    if (key == "HEIGHT") window.height = value;
  }
  return window;
}

void ClickAt(const ScreenWindow& window, int x, int y) {
  RunCommand("xdotool mousemove --window " + window.xid + " " + std::to_string(x) + " " +
             std::to_string(y) + " click 1");
}

// A screenshot of the whole screen, kept under the build folder.
class Screenshot {
 public:
  explicit Screenshot(const std::string& name) : m_path(std::string(PELORN_SCREENSHOTS) + "/" + name) {
    ScreenSettles();
    RunCommand("import -window root " + m_path);
    m_surface = cairo_image_surface_create_from_png(m_path.c_str());
  }
  ~Screenshot() { cairo_surface_destroy(m_surface); }
  bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
  // Pixels that are not white in a rectangle of the window's client area.
  int Ink(const ScreenWindow& window, int left, int top, int right, int bottom) const {
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    int ink = 0;
    for (int y = window.y + top; y < window.y + bottom; ++y)
      for (int x = window.x + left; x < window.x + right; ++x)
        ink += (*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) != 0xFFFFFF;
    return ink;
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  cairo_surface_t* m_surface = nullptr;
};

// Centred on the 1280 × 1024 screen at its layout size.
void ExpectCentred(const ScreenWindow& window, int width, int height) {
  EXPECT_EQ(window.width, width);
  EXPECT_EQ(window.height, height);
  EXPECT_EQ(window.x, (1280 - width) / 2);
  EXPECT_EQ(window.y, (1024 - height) / 2);
}

constexpr char kUpdaterTitle[] = "PelornOCR升级程序";
constexpr char kClientTitle[] = "PelornOCR文字识别";
// Button centres in the windows' layouts.
constexpr int kUpdateBtnX = 122, kUpdateBtnY = 318;
constexpr int kCloseBtnX = 228, kCloseBtnY = 318;
constexpr int kConfirmBtnX = 160, kConfirmBtnY = 178;
constexpr int kInstallBtnX = 402, kInstallBtnY = 106;

// The programs of this test still running, found by their program file.
std::vector<pid_t> RunningPrograms(const fs::path& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == program) found.push_back(std::atoi(entry.path().filename().c_str()));
  }
  return found;
}

// First, before any test publishes a release: a newcomer's client starts and nothing is offered.
TEST(FreshServer, ClientStartOffersNothing) {
  const pid_t client = Start(DesktopWorld::Program("PelornOCR"));
  ASSERT_GT(client, 0);
  ASSERT_FALSE(WaitForWindow(kClientTitle).xid.empty()) << "the client's main window never showed";
  // The update program is started with the client, asks, and ends without a window.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(WaitFor([] { return RunningPrograms(DesktopWorld::Program("PelornOCRUpdate")).empty(); }, 20s));
  EXPECT_TRUE(FirstLine(RunCommand(std::string("xdotool search --onlyvisible --name ^") + kUpdaterTitle + "$")).empty());
  for (pid_t pid : RunningPrograms(DesktopWorld::Program("PelornOCR"))) kill(pid, SIGTERM);
  EXPECT_EQ(ExitCode(client, 10s), 128 + SIGTERM);
}

class UpdaterDesktop : public ::testing::Test {
 protected:
  ServedRelease release{DesktopWorld::Server().dataFolder()};
  const fs::path stored = DesktopWorld::StoredInstaller(release.installer());
  const fs::path arguments = fs::path(stored.string() + ".args");
  void TearDown() override {
    std::error_code ignored;
    for (const fs::path& file : {stored, arguments, fs::path(stored.string() + ".client")})
      fs::remove(file, ignored);
  }
};

TEST_F(UpdaterDesktop, ClientStartOffersTheUpdateEndsTheClientAndRunsTheInstaller) {
  // The installer notes whether the client still runs, and stays a moment so that the installing
  // state can be seen. An ended client its parent has not reaped yet holds nothing: it counts as
  // ended.
  release.WriteInstaller(
      "#!/bin/sh\n"
      "if ps -eo stat=,comm= | grep -q '^[^Z][^ ]* *PelornOCR$'; then echo running; else echo ended; fi"
      " > \"$0.client\"\n"
      "printf '%s\\n' \"$@\" > \"$0.args\"\n"
      "sleep 2\n");
  const pid_t client = Start(DesktopWorld::Program("PelornOCR"));
  ASSERT_GT(client, 0);
  ASSERT_FALSE(WaitForWindow(kClientTitle).xid.empty()) << "the client's main window never showed";

  // The client starts the update program on its own.
  const ScreenWindow offer = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(offer.xid.empty()) << "no update offer";
  ExpectCentred(offer, 320, 350);
  EXPECT_NE(RunCommand("xprop -id " + offer.xid + " _NET_WM_ICON").find("Icon (48 x 48)"), std::string::npos)
      << "the program's icon";
  const Screenshot offerShot("updatestart.png");
  ASSERT_TRUE(offerShot.ok());
  EXPECT_GT(offerShot.Ink(offer, 100, 75, 260, 125), 200) << "versions";
  EXPECT_GT(offerShot.Ink(offer, 50, 186, 270, 301), 500) << "change log";
  EXPECT_GT(offerShot.Ink(offer, 77, 306, 167, 331), 90 * 25 / 2) << "update button";
  ClickAt(offer, kUpdateBtnX, kUpdateBtnY);

  ASSERT_TRUE(WaitFor([&] { return fs::exists(arguments); }, 30s)) << "the installer never ran";
  const ScreenWindow install = WaitForWindow(kUpdaterTitle);
  ExpectCentred(install, 466, 148);
  const Screenshot installShot("updateinstall.png");
  EXPECT_GT(installShot.Ink(install, 30, 38, 390, 58), 200) << "installing line";
  EXPECT_GT(installShot.Ink(install, 30, 72, 390, 80), 360 * 8 / 2) << "full bar";

  // The client was ended by a signal; the namespace empties once the update program is done.
  EXPECT_EQ(ExitCode(client, 30s), 128 + SIGTERM);
  EXPECT_EQ(ReadFileBytes(arguments), "/S\n/V=U\n");
  EXPECT_EQ(ReadFileBytes(stored.string() + ".client"), "ended\n");
  std::printf("screenshots: %s %s\n", offerShot.path().c_str(), installShot.path().c_str());
}

TEST_F(UpdaterDesktop, MenuCheckWithoutAnUpdateShowsTheLatestVersionAndASecondStartEndsAtOnce) {
  release.SetVersion(PELORN_BUILD_VERSION);
  const pid_t updater = Start(DesktopWorld::Program("PelornOCRUpdate"), {"-PLOCRMAINMENU"});
  const ScreenWindow check = WaitForWindow("检查更新");
  ASSERT_FALSE(check.xid.empty()) << "no checking window";
  ExpectCentred(check, 320, 220);
  std::this_thread::sleep_for(700ms);  // the answer
  const Screenshot shot("checkupdate.png");
  EXPECT_GT(shot.Ink(check, 0, 101, 320, 141), 300) << "latest version lines";
  EXPECT_GT(shot.Ink(check, 115, 164, 205, 192), 90 * 28 / 2) << "confirm button";

  const pid_t second = Start(DesktopWorld::Program("PelornOCRUpdate"), {"-PLOCRMAINMENU"});
  EXPECT_EQ(ExitCode(second, 5s), 0);

  ClickAt(check, kConfirmBtnX, kConfirmBtnY);
  EXPECT_EQ(ExitCode(updater, 10s), 1);
  std::printf("screenshot: %s\n", shot.path().c_str());
}

TEST_F(UpdaterDesktop, InstallerChangedOnTheServerFailsNothingRunsAndTheClientStays) {
  const pid_t client = Start(DesktopWorld::Program("PelornOCR"));
  ASSERT_GT(client, 0);
  const ScreenWindow offer = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(offer.xid.empty()) << "no update offer";
  release.ChangeInstaller();
  ClickAt(offer, kUpdateBtnX, kUpdateBtnY);

  std::this_thread::sleep_for(2s);
  const ScreenWindow install = WaitForWindow(kUpdaterTitle);
  const Screenshot shot("updateinstall-failed.png");
  EXPECT_GT(shot.Ink(install, 30, 38, 390, 58), 100) << "failure line";
  EXPECT_FALSE(WaitForWindow(kClientTitle).xid.empty()) << "the client was ended";
  // Only the failed state's button quits the program.
  ClickAt(install, kInstallBtnX, kInstallBtnY);
  EXPECT_TRUE(WaitFor([] { return RunningPrograms(DesktopWorld::Program("PelornOCRUpdate")).empty(); }, 10s));
  ASSERT_EQ(RunningPrograms(DesktopWorld::Program("PelornOCR")).size(), 1u) << "the client runs on";
  kill(RunningPrograms(DesktopWorld::Program("PelornOCR")).front(), SIGTERM);
  EXPECT_EQ(ExitCode(client, 10s), 128 + SIGTERM);
  EXPECT_EQ(ReadFileBytes(stored), ReadFileBytes(release.installer()));
  struct stat info {};
  ASSERT_EQ(stat(stored.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u);
  EXPECT_FALSE(fs::exists(arguments));
  std::printf("screenshot: %s\n", shot.path().c_str());
}

TEST_F(UpdaterDesktop, AFailingInstallerSaysSoAndTheClientIsStartedAgain) {
  release.WriteInstaller("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit 1\n");
  const pid_t client = Start(DesktopWorld::Program("PelornOCR"));
  ASSERT_GT(client, 0);
  const ScreenWindow offer = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(offer.xid.empty()) << "no update offer";
  ClickAt(offer, kUpdateBtnX, kUpdateBtnY);

  ASSERT_TRUE(WaitFor([&] { return fs::exists(arguments); }, 30s)) << "the installer never ran";
  std::this_thread::sleep_for(1s);
  const ScreenWindow install = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(install.xid.empty());
  // The client started again, its window back.
  ASSERT_FALSE(WaitForWindow(kClientTitle).xid.empty()) << "the client was not started again";
  RunCommand("xdotool windowraise " + install.xid);
  const Screenshot shot("updateinstall-installer-failed.png");
  EXPECT_GT(shot.Ink(install, 30, 38, 390, 58), 50) << "failure line";
  ClickAt(install, kInstallBtnX, kInstallBtnY);
  EXPECT_TRUE(WaitFor([] { return RunningPrograms(DesktopWorld::Program("PelornOCRUpdate")).empty(); }, 10s));
  const std::vector<pid_t> clients = RunningPrograms(DesktopWorld::Program("PelornOCR"));
  ASSERT_EQ(clients.size(), 1u);
  kill(clients.front(), SIGTERM);
  EXPECT_EQ(ExitCode(client, 10s), 128 + SIGTERM) << "the first client was ended by the update";
  std::printf("screenshot: %s\n", shot.path().c_str());
}

// Last: the window manager it starts stays out of the other tests' way.
TEST_F(UpdaterDesktop, TheOfferWaitsWhileTheClientShowsADialog) {
  std::optional<ShownMark> question(std::in_place, kDialogMarkName);  // as the client marks "确定退出？"
  const pid_t updater = Start(DesktopWorld::Program("PelornOCRUpdate"));
  // The offer is due as soon as the service answers; it must not show while the mark is held.
  std::this_thread::sleep_for(3s);
  EXPECT_TRUE(FirstLine(RunCommand(std::string("xdotool search --onlyvisible --name ^") + kUpdaterTitle + "$")).empty())
      << "the offer covers the client's question";
  Screenshot("updater-offer-held.png");
  question.reset();
  const ScreenWindow offer = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(offer.xid.empty()) << "no update offer once the question was answered";
  Screenshot("updater-offer-after-question.png");
  ClickAt(offer, kCloseBtnX, kCloseBtnY);
  EXPECT_EQ(ExitCode(updater, 10s), 1);
}

TEST_F(UpdaterDesktop, OfferMovesWhenDraggedByItsTopAndItsCancelInstallsNothing) {
  const pid_t updater = Start(DesktopWorld::Program("PelornOCRUpdate"));
  const ScreenWindow offer = WaitForWindow(kUpdaterTitle);
  ASSERT_FALSE(offer.xid.empty()) << "no update offer";
  // Moving a window by dragging it is the window manager's work.
  const pid_t manager = Start("/usr/bin/openbox");
  ASSERT_TRUE(WaitFor([] { return !RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK").empty() &&
                                  RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                      std::string::npos; }));
  ScreenSettles();
  RunCommand("xdotool mousemove --window " + offer.xid + " 20 150 mousedown 1");
  for (int step = 0; step < 4; ++step) {
    std::this_thread::sleep_for(100ms);
    RunCommand("xdotool mousemove_relative 25 15");
  }
  std::this_thread::sleep_for(100ms);
  RunCommand("xdotool mouseup 1");
  const ScreenWindow moved = WaitForWindow(kUpdaterTitle);
  EXPECT_EQ(moved.x, offer.x + 100);
  EXPECT_EQ(moved.y, offer.y + 60);

  ClickAt(moved, kCloseBtnX, kCloseBtnY);
  EXPECT_EQ(ExitCode(updater, 10s), 1);
  EXPECT_FALSE(fs::exists(stored));
  kill(manager, SIGTERM);
  ExitCode(manager, 5s);
}

}  // namespace
