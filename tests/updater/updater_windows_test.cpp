// The update program's three windows, headless, against a real pelornocr-server: what each shows,
// the results their buttons and their workers leave, and the whole main menu journey. Runs in a
// PID namespace of its own (see CMakeLists), so the client it ends is only the stand-in here.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "kit/ui/render_window.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/integration/client_world.h"
#include "tests/support/file_bytes.h"
#include "tests/support/recording_browser.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/served_release.h"
#include "updater/install_task.h"
#include "updater/ui/check_update_wnd.h"
#include "updater/ui/modal_updater_windows.h"
#include "updater/ui/running_worker.h"
#include "updater/ui/update_install_wnd.h"
#include "updater/ui/update_start_wnd.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"
#include "updater/updater_start.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

class IsolatedUi : public ::testing::Environment {
 public:
  void SetUp() override {
    // The windows end any "PelornOCR" of this user; only a namespace of its own keeps that to ours.
    ASSERT_STREQ(std::getenv("PELORN_ISOLATED"), "1") << "run through ctest or pelorn-isolated-run";
    ASSERT_TRUE(InitUI(UiBackendKind::Headless));
    fs::create_directories(PELORN_SCREENSHOTS);
  }
};

auto* const kIsolated = ::testing::AddGlobalTestEnvironment(new IsolatedUi);
auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ClientWorld);

const std::wstring kInstalled = Utf8ToWide(PELORN_BUILD_VERSION);

// A copy of sleep named like the client, running until it is ended.
class StandInClient {
 public:
  explicit StandInClient(const fs::path& folder) {
    const fs::path program = folder / "stand-in" / "PelornOCR";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0) m_pid = 0;
    // Running once /proc shows its program.
    uitest::WaitUntil([this] {
      std::error_code ec;
      return fs::read_symlink("/proc/" + std::to_string(m_pid) + "/exe", ec).filename() == "PelornOCR";
    });
  }
  ~StandInClient() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  // Whether it was ended by a signal within a few seconds.
  bool Ended() {
    int status = 0;
    bool reaped = false;
    uitest::WaitUntil(
        [&] {
          if (!reaped) reaped = waitpid(m_pid, &status, WNOHANG) == m_pid;
          return reaped;
        },
        std::chrono::seconds(5));
    if (reaped) m_pid = 0;
    return reaped && WIFSIGNALED(status);
  }
  bool started() const { return m_pid > 0; }

 private:
  pid_t m_pid = 0;
};

class UpdaterWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormUpdaterGlobals(L"PelornOCRUpdate -PLOCRMAINMENU", ClientWorld::ProgramFolder());
    FormUpdateAddresses();
    g_installTasks.clear();
    g_updateInfo = UpdateInfo{};
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove(WideToAnsi(g_installerPath), ignored);
    fs::remove(ArgumentsFile(), ignored);
    // An install worker finishes just after its window has closed.
    uitest::WaitUntil([] { return !RunningWorker::AnyRunning(); });
  }
  static HWND Open(CWindowWnd& window) {
    return window.Create(nullptr, L"PelornOCR升级程序", kUpdaterWindowStyle, WS_EX_WINDOWEDGE);
  }
  static bool Closes(HWND window) {
    return uitest::WaitUntil([window] { return !IsWindow(window); });
  }
  // Where the sample installer notes how it was run.
  static fs::path ArgumentsFile() { return WideToAnsi(g_installerPath) + ".args"; }

  ServedRelease release{ClientWorld::Server().dataFolder()};
  TempFolder standIns{"pelorn-stand-in"};
};

TEST_F(UpdaterWindowsTest, CheckWithoutAnUpdateShowsTheInstalledVersionAsTheLatest) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::wstring versionLine;
  };
  const std::vector<Case> cases = {
      {"the release is the installed version", [&] { release.SetVersion(PELORN_BUILD_VERSION); },
       L"版本号:" + kInstalled},
      {"the service cannot be reached",
       [] { g_updateUrlTemplate = L"http://127.0.0.1:9/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/%s/channel/%s"; },
       L"版本号:" + kInstalled},
      {"the client program is missing", [] { g_installedVersion.clear(); }, L"版本号:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    CheckUpdateWnd window;
    const HWND hwnd = Open(window);
    ASSERT_NE(hwnd, nullptr);
    const auto exStyle = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_EQ(uitest::GetText(hwnd, L"msgtext"), L"正在检测新版本...");
    EXPECT_FALSE(uitest::IsVisible(hwnd, L"Versiontext"));
    EXPECT_FALSE(uitest::IsVisible(hwnd, L"confirmbtn"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::IsVisible(hwnd, L"confirmbtn"); }));
    EXPECT_EQ(uitest::GetText(hwnd, L"msgtext"), L"当前版本已经是最新版本");
    EXPECT_TRUE(uitest::IsVisible(hwnd, L"Versiontext"));
    EXPECT_EQ(uitest::GetText(hwnd, L"Versiontext"), c.versionLine);
    EXPECT_FALSE(uitest::IsVisible(hwnd, L"cancelbtn"));
    ASSERT_TRUE(uitest::Click(hwnd, L"confirmbtn"));
    ASSERT_TRUE(Closes(hwnd));
    EXPECT_EQ(window.Answer(), UpdaterAnswer::kGo);
    release.SetVersion(release.version());
  }
}

TEST_F(UpdaterWindowsTest, CheckFindingAnUpdateClosesByItselfAndCancelEndsWithoutIt) {
  CheckUpdateWnd found;
  const HWND foundWnd = Open(found);
  ASSERT_TRUE(Closes(foundWnd));
  EXPECT_EQ(found.Answer(), UpdaterAnswer::kUpdateFound);
  EXPECT_EQ(WideToUtf8(g_updateInfo.new_ver), release.version());

  // The answer that an update exists arrives after the click and must not undo it.
  CheckUpdateWnd cancelled;
  const HWND cancelledWnd = Open(cancelled);
  ASSERT_TRUE(uitest::Click(cancelledWnd, L"cancelbtn"));
  ASSERT_TRUE(Closes(cancelledWnd));
  EXPECT_EQ(cancelled.Answer(), UpdaterAnswer::kCancelled);
}

TEST_F(UpdaterWindowsTest, OfferShowsBothVersionsAndTheFirstThreeChanges) {
  release.SetVersion(release.version());
  ASSERT_TRUE(IsUpdateAvailable());
  // The sample release has four changes; the closing backtick makes a fifth, empty entry.
  ASSERT_EQ(std::count(g_updateInfo.updateLog.begin(), g_updateInfo.updateLog.end(), L'\n'), 5);
  const std::wstring offered = g_updateInfo.new_ver;

  UpdateStartWnd window;
  const HWND hwnd = Open(window);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(uitest::GetText(hwnd, L"cur_version"), L"当前版本:" + kInstalled);
  EXPECT_EQ(uitest::GetText(hwnd, L"new_version"), L"最新版本:" + offered);
  EXPECT_EQ(uitest::GetText(hwnd, L"update_info"), L"V" + offered);
  EXPECT_EQ(uitest::GetText(hwnd, L"update_info_more"), L"更多>");
  EXPECT_EQ(uitest::GetText(hwnd, L"update_info_text"),
            L"批量识别完成后可一键打开结果所在文件夹\r\n截图识别支持多块显示器\r\n"
            L"提升中英文混排文字的识别准确率\r\n");
  EXPECT_EQ(uitest::GetText(hwnd, L"updatebtn"), L"立即升级");
  EXPECT_EQ(uitest::GetText(hwnd, L"closebtn"), L"取消");

  // "更多>" opens the full change log in the browser; the offer stays.
  const fs::path opened = standIns / "opened";
  InstallRecordingBrowser(opened);
  ASSERT_TRUE(uitest::Click(hwnd, L"update_info_more"));
  EXPECT_TRUE(uitest::WaitUntil([&] { return ReadFileBytes(opened) == WideToUtf8(g_updateLogPageUrl) + "\n"; }))
      << ReadFileBytes(opened);
  EXPECT_EQ(WideToUtf8(g_updateLogPageUrl), ClientWorld::Server().baseAddress() + "/updatelog");
  EXPECT_TRUE(IsWindowVisible(hwnd));
  DestroyWindow(hwnd);
}

// The buttons, and the desktop's close, which counts as cancelled: no install.
TEST_F(UpdaterWindowsTest, OfferClosePaths) {
  struct Case {
    const wchar_t* button;  // nullptr: the desktop's close
    UpdaterAnswer result;
    bool clientEnded;
  };
  const Case cases[] = {
      {L"closebtn", UpdaterAnswer::kCancelled, false},
      {nullptr, UpdaterAnswer::kCancelled, false},
      // The client stays until the installer has been downloaded and verified.
      {L"updatebtn", UpdaterAnswer::kGo, false},
  };
  ASSERT_TRUE(IsUpdateAvailable());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? WideToUtf8(c.button) : "desktop close");
    StandInClient client(standIns.path());
    ASSERT_TRUE(client.started());
    UpdateStartWnd window;
    const HWND hwnd = Open(window);
    if (c.button)
      ASSERT_TRUE(uitest::Click(hwnd, c.button));
    else
      SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE);
    ASSERT_TRUE(Closes(hwnd));
    EXPECT_EQ(window.Answer(), c.result);
    EXPECT_EQ(client.Ended(), c.clientEnded);
  }
}

TEST_F(UpdaterWindowsTest, InstallShowsProgressUpToTheInstallerRunAndKeepsGoingWhenMinimised) {
  // Padding after the script makes the download report progress many times.
  release.WriteInstaller(release.script() + "# " + std::string(8 << 20, 'x') + "\n");
  ASSERT_TRUE(IsUpdateAvailable());
  StandInClient client(standIns.path());
  UpdateInstallWnd window;
  const HWND hwnd = Open(window);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const std::wstring offered = g_updateInfo.new_ver;
  EXPECT_EQ(uitest::GetText(hwnd, L"down_label"), L"正在下载PelornOCR文字识别V" + offered + L"版");
  EXPECT_EQ(uitest::GetText(hwnd, L"installminbtn"), L"最小化");
  EXPECT_EQ(uitest::GetText(hwnd, L"down_text"), L"0%");
  EXPECT_FALSE(uitest::IsVisible(hwnd, L"install_text"));

  ASSERT_TRUE(uitest::Click(hwnd, L"installminbtn"));
  EXPECT_TRUE(IsIconic(hwnd));

  auto* bar = static_cast<CProgressUI*>(uitest::FindControl(hwnd, L"down_progress"));
  ASSERT_NE(bar, nullptr);
  std::vector<int> seen;
  bool installingShown = false;
  bool drawn = false;
  ASSERT_TRUE(uitest::WaitUntil(
      [&] {
        if (!IsWindow(hwnd)) return true;
        if (seen.empty() || seen.back() != bar->GetValue()) seen.push_back(bar->GetValue());
        // One drawing half way, for a look at the bar and the percentage.
        if (!drawn && bar->GetValue() >= 40 && bar->GetValue() < 100)
          drawn = RenderWindowToPng(hwnd, PELORN_SCREENSHOTS "/updateinstall-progress-headless.png");
        if (bar->GetValue() == 100) {
          installingShown = uitest::IsVisible(hwnd, L"install_text") &&
                            !uitest::IsVisible(hwnd, L"down_label") &&
                            uitest::GetText(hwnd, L"down_text") == L"100%" &&
                            uitest::GetText(hwnd, L"install_text") ==
                                L"正在安装PelornOCR文字识别V" + offered + L"版";
        }
        return false;
      },
      std::chrono::seconds(30)));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_TRUE(installingShown);
  EXPECT_TRUE(drawn);
  EXPECT_EQ(ReadFileBytes(ArgumentsFile()), "/S\n/V=U\n");
  // Ended only once the installer was verified, just before it ran.
  EXPECT_TRUE(client.Ended());
}

TEST_F(UpdaterWindowsTest, ChangedInstallerFailsNeverRunsAndTheButtonQuits) {
  ASSERT_TRUE(IsUpdateAvailable());
  release.ChangeInstaller();
  StandInClient client(standIns.path());
  UpdateInstallWnd window;
  const HWND hwnd = Open(window);
  // Minimised before the failure arrives: it comes back to tell the user.
  ASSERT_TRUE(uitest::Click(hwnd, L"installminbtn"));
  EXPECT_TRUE(IsIconic(hwnd));
  ASSERT_TRUE(uitest::WaitUntil([&] { return uitest::GetText(hwnd, L"installminbtn") == L"退出"; }));
  EXPECT_TRUE(uitest::IsVisible(hwnd, L"install_text"));
  EXPECT_EQ(uitest::GetText(hwnd, L"install_text"), L"升级失败：安装包校验不符，请稍后重试");
  EXPECT_FALSE(uitest::IsVisible(hwnd, L"down_label"));
  EXPECT_FALSE(uitest::IsVisible(hwnd, L"down_text"));
  EXPECT_EQ(ReadFileBytes(WideToAnsi(g_installerPath)), ReadFileBytes(release.installer()));
  EXPECT_EQ(ModeOf(WideToAnsi(g_installerPath)) & 0111, 0u);
  EXPECT_FALSE(fs::exists(ArgumentsFile()));
  EXPECT_FALSE(client.Ended()) << "the client was ended for nothing";
  RenderWindowToPng(hwnd, PELORN_SCREENSHOTS "/updateinstall-digest-failed-headless.png");

  ASSERT_TRUE(uitest::Click(hwnd, L"installminbtn"));
  EXPECT_TRUE(IsQuitPending());
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(MessageLoop(), 0);
  DestroyWindow(hwnd);
}

// The windows in turn as the program shows them, each modal, for the main menu's check (the
// offer is accepted) and for a forced update at the client's start.
TEST_F(UpdaterWindowsTest, JourneysFromTheCheckToTheInstallerRun) {
  struct Case {
    const wchar_t* commandLine;
    bool forced;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {L"PelornOCRUpdate -PLOCRMAINMENU", false,
       {"check 检查更新", "offer PelornOCR升级程序", "install PelornOCR升级程序"}},
      {L"PelornOCRUpdate", true, {"install PelornOCR升级程序"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.commandLine));
    release.SetForced(c.forced);
    FormUpdaterGlobals(c.commandLine, ClientWorld::ProgramFolder());
    std::vector<std::string> shown;
    // Each window by a control only it has; the offer is accepted.
    auto note = [&](HWND window) {
      const std::string kind = uitest::FindControl(window, L"msgtext")     ? "check"
                               : uitest::FindControl(window, L"updatebtn") ? "offer"
                                                                            : "install";
      shown.push_back(kind + " " + WideToUtf8(GetWindowText(window)));
      if (kind == "offer") {
        EXPECT_TRUE(uitest::Click(window, L"updatebtn"));
      }
    };
    for (std::size_t i = 0; i < c.shown.size(); ++i) uitest::OnNextModal(note);
    ModalUpdaterWindows windows;
    RunUpdateChecks(windows);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ReadFileBytes(ArgumentsFile()), "/S\n/V=U\n");
    fs::remove(ArgumentsFile());
  }
}

}  // namespace
