// The update program's start-up check against the real update service: a fresh server offers
// nothing; a published release is offered, downloaded with progress, verified and its installer
// run; a changed installer never runs.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/win/encoding.h"
#include "tests/integration/client_world.h"
#include "updater/install_task.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"
#include "updater/updater_start.h"
#include "tests/updater/recording_reporter.h"
#include "tests/updater/served_release.h"

namespace fs = std::filesystem;

namespace {

auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ClientWorld);

// Stands in for the update program's windows: the offer is accepted and the install window runs
// its worker as the real one does, on its own thread.
class AcceptingWindows : public UpdaterWindows {
 public:
  UpdaterAnswer ShowCheckUpdate() override {
    shown.push_back("check");
    return UpdaterAnswer::kCancelled;
  }
  UpdaterAnswer ShowUpdateStart() override {
    shown.push_back("offer");
    return UpdaterAnswer::kGo;
  }
  void ShowUpdateInstall() override {
    shown.push_back("install");
    std::thread(InstallWorker, reporter).join();
  }

  std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
  std::vector<std::string> shown;
};

class UpdateFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_STREQ(std::getenv("PELORN_ISOLATED"), "1") << "run through pelorn-isolated-run";
    version = release.version();
    serverInstaller = release.installer();
    // Padding after the script makes the download long enough for many progress reports.
    release.WriteInstaller(release.script() + "# " + std::string(8 << 20, 'x') + "\n");
    g_installTasks.clear();
    g_updateInfo = UpdateInfo{};
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove(WideToAnsi(g_installerPath), ignored);
    fs::remove(ArgumentsFile(), ignored);
  }
  // Where the sample installer records how it was run.
  static fs::path ArgumentsFile() { return WideToAnsi(g_installerPath) + ".args"; }

  ServedRelease release{ClientWorld::Server().dataFolder()};
  std::string version;
  fs::path serverInstaller;
};

}  // namespace

// First: the server has only just been made. A newcomer is asked nothing, and nothing is forced.
TEST(FreshServer, OffersNothingAtTheFirstStart) {
  AcceptingWindows windows;
  ASSERT_EQ(RunUpdater(L"PelornOCRUpdate", ClientWorld::ProgramFolder(), windows), 1);
  EXPECT_TRUE(windows.shown.empty());
  EXPECT_EQ(g_updateInfo.isupdate, L"0");
  EXPECT_FALSE(IsForcedUpdate());
  EXPECT_FALSE(IsUpdateAvailable());
}

TEST_F(UpdateFlow, OfferedUpdateIsDownloadedVerifiedAndRun) {
  AcceptingWindows windows;
  ASSERT_EQ(RunUpdater(L"PelornOCRUpdate", ClientWorld::ProgramFolder(), windows), 1);
  EXPECT_EQ(WideToUtf8(g_installedVersion), PELORN_BUILD_VERSION);
  EXPECT_EQ(WideToUtf8(g_updateInfo.new_ver), version);
  EXPECT_NE(g_updateInfo.updateLog.find(L"\r\n"), std::wstring::npos);
  ASSERT_EQ(windows.shown, (std::vector<std::string>{"offer", "install"}));

  const RecordingReporter& reporter = *windows.reporter;
  EXPECT_FALSE(reporter.failed);
  EXPECT_TRUE(reporter.done);
  EXPECT_TRUE(reporter.minimiseMode);
  EXPECT_EQ(g_installerPath, Utf8ToWide(std::getenv("XDG_DATA_HOME")) + L"/" +
                                 Utf8ToWide(serverInstaller.filename().string()));
  EXPECT_EQ(ReadFileBytes(WideToAnsi(g_installerPath)), ReadFileBytes(serverInstaller));
  EXPECT_EQ(ModeOf(WideToAnsi(g_installerPath)), 0700u);
  EXPECT_EQ(ReadFileBytes(ArgumentsFile()), "/S\n/V=U\n");
  ASSERT_GE(reporter.progress.size(), 3u);
  EXPECT_TRUE(std::is_sorted(reporter.progress.begin(), reporter.progress.end()));
  EXPECT_LT(reporter.progress.front(), 100);
  EXPECT_EQ(reporter.progress.back(), 100);
}

TEST_F(UpdateFlow, InstallerChangedAfterTheCheckNeverRuns) {
  FormUpdaterGlobals(L"PelornOCRUpdate", ClientWorld::ProgramFolder());
  FormUpdateAddresses();
  ASSERT_TRUE(IsUpdateAvailable());
  // The service computed the digest at the check; the file it serves now differs.
  const std::string changed = ReadFileBytes(serverInstaller) + "# changed\n";
  WriteBytes(serverInstaller, changed);

  auto reporter = std::make_shared<RecordingReporter>();
  reporter->minimiseMode = true;
  std::thread(InstallWorker, reporter).join();
  EXPECT_TRUE(reporter->failed);
  EXPECT_FALSE(reporter->done);
  EXPECT_FALSE(reporter->minimiseMode);
  EXPECT_EQ(ReadFileBytes(WideToAnsi(g_installerPath)), changed);
  EXPECT_EQ(ModeOf(WideToAnsi(g_installerPath)) & 0111, 0u);
  EXPECT_FALSE(fs::exists(ArgumentsFile()));
}
