/*
 * Runs the update sequence against scripted windows and a loopback HTTP server, checking which
 * windows appear, in what order and after how many requests. The fixture points the global address
 * template at that server and fixes the installed version, while each of its tests picks startup
 * or main menu mode through a global before calling RunUpdateChecks. The remaining tests call
 * RunUpdater itself to cover the single-instance lock, both when it is held and when its file
 * cannot be opened.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/app_globals.h"
#include "kit/win/folders.h"
#include "kit/win/single_instance.h"
#include "tests/client/account/loopback_http.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"
#include "updater/updater_start.h"

namespace {

// Stands in for the windows, which are built later: records what was shown and answers with the
// result its button would write.
class ScriptedWindows : public UpdaterWindows {
 public:
  UpdaterAnswer ShowCheckUpdate() override { return Show("check", checkResult); }
  UpdaterAnswer ShowUpdateStart() override { return Show("offer", offerResult); }
  void ShowUpdateInstall() override { Show("install", UpdaterAnswer::kCancelled); }

  // The defaults lead through the whole sequence, so a test changes only the answer at which it
  // wants to stop.
  UpdaterAnswer checkResult = UpdaterAnswer::kUpdateFound;
  UpdaterAnswer offerResult = UpdaterAnswer::kGo;
  std::vector<std::string> shown;

 private:
  UpdaterAnswer Show(const char* name, UpdaterAnswer answer) {
    shown.push_back(name);
    return answer;
  }
};

class UpdaterStart : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server.Get(R"(/api/v3/soft/upgrade/.*)",
                      [this](const httplib::Request&, httplib::Response& response) {
                        // Atomic because the handler runs on a server thread while the test thread
                        // resets and reads the count.
                        ++requests;
                        response.set_content(reply, "application/json");
                      });
    ASSERT_TRUE(server.Start());
    g_updateUrlTemplate = server.Url("/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/%s/channel/%s");
    g_installedVersion = L"1.0.3.2";
  }
  // The data must be empty or begin with a comma, since it continues an open object:
  // `,"isupdate":"0"` gives `{"code":"200","data":{"sp":"1.0","isupdate":"0"}}`.
  void Reply(const std::string& data) { reply = R"({"code":"200","data":{"sp":"1.0")" + data + "}}"; }

  LoopbackHttp server;
  std::string reply;
  std::atomic<int> requests{0};
};

}  // namespace

TEST_F(UpdaterStart, StartupCheck) {
  const std::string kInstallable = R"(,"download_url":"http://127.0.0.1:1/i","md5":"0123456789abcdef0123456789abcdef")";
  struct Case {
    std::string data;
    UpdaterAnswer offerResult;
    std::vector<std::string> shown;
    int requests;
  };
  const Case cases[] = {
      {R"(,"isupdate":"1","new_ver":"1.0.3.3")" + kInstallable, UpdaterAnswer::kGo, {"install"}, 1},
      // The flag left out of a reply that offers nothing: nothing is shown.
      {R"(,"isupdate":"0")", UpdaterAnswer::kGo, {}, 2},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.3")", UpdaterAnswer::kGo,
       {"offer", "install"}, 2},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.3")", UpdaterAnswer::kCancelled,
       {"offer"}, 2},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.2")", UpdaterAnswer::kGo, {}, 2},
  };
  for (const auto& c : cases) {
    Reply(c.data);
    requests = 0;
    g_startupMode = true;
    ScriptedWindows windows;
    windows.offerResult = c.offerResult;
    RunUpdateChecks(windows);
    EXPECT_EQ(windows.shown, c.shown) << c.data;
    EXPECT_EQ(requests, c.requests) << c.data;
  }
}

TEST_F(UpdaterStart, MainMenuCheckOpensTheCheckingWindowFirst) {
  Reply(R"(,"isupdate":"1","isforceupdate":"1","new_ver":"1.0.3.3")");
  g_startupMode = false;
  ScriptedWindows found;
  RunUpdateChecks(found);
  EXPECT_EQ(found.shown, (std::vector<std::string>{"check", "offer", "install"}));
  ScriptedWindows latest;
  // From the checking window kGo means there is nothing to update, so neither the offer nor the
  // install window may follow.
  latest.checkResult = UpdaterAnswer::kGo;
  RunUpdateChecks(latest);
  EXPECT_EQ(latest.shown, (std::vector<std::string>{"check"}));
  // The checking window asks the service itself; this sequence never does.
  EXPECT_EQ(requests, 0);
}

TEST(UpdaterInstance, SecondStartEndsAtOnceWithZero) {
  ScriptedWindows windows;
  {
    // Held only within this block, so that the later RunUpdater call can take the instance itself.
    auto running = SingleInstance::Acquire(kUpdaterInstanceName, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(RunUpdater(L"-PLOCRMAINMENU", GetModuleFolder(), windows), 0);
    EXPECT_TRUE(windows.shown.empty());
  }
  // The service named by the test settings is unreachable: nothing is due, yet the result is 1.
  EXPECT_EQ(RunUpdater(L"", GetModuleFolder(), windows), 1);
  EXPECT_TRUE(windows.shown.empty());
}

TEST(UpdaterInstance, ALockFileThatCannotBeOpenedIsReportedAndTheCheckRuns) {
  const std::string lockPath = RuntimePathFor(kUpdaterInstanceName, ".lock");
  std::filesystem::remove(lockPath);
  // A directory in place of the lock file makes opening it for writing fail, whatever the user's
  // permissions.
  ASSERT_TRUE(std::filesystem::create_directory(lockPath));
  ScriptedWindows windows;
  testing::internal::CaptureStderr();
  const int result = RunUpdater(L"", GetModuleFolder(), windows);
  const std::string err = testing::internal::GetCapturedStderr();
  // Removed before the expectations so that the obstacle is gone whatever they find.
  std::filesystem::remove(lockPath);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(lockPath), std::string::npos) << err;
}
