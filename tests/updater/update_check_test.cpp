/*
 * Tests how the updater reads a service reply, compares versions and decides whether an update is
 * offered or forced. The text functions are checked first with tables of inputs, then the globals
 * are formed from a temporary home, and last the whole request runs against an HTTP server on
 * loopback. The request and the decisions take the URL template, installed version and channel
 * from globals, so the fixture sets all three before each of its tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "client/app/app_globals.h"
#include "kit/win/folders.h"
#include "tests/client/account/loopback_http.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

namespace fs = std::filesystem;

// Each pair of neighbouring backticks encloses one entry, which becomes a line, and one more line
// break closes the log. Four backticks thus give three lines and an empty one, a single backtick
// gives only the closing break, and text without backticks adds nothing. Text outside the outer
// backticks is dropped.
TEST(SplitUpdateLog, EntriesBetweenBackticks) {
  struct Case {
    std::wstring text;
    std::wstring log;
  };
  const Case cases[] = {
      {L"`a`b`c`", L"a\r\nb\r\nc\r\n\r\n"},
      {L"`first`second`", L"first\r\nsecond\r\n\r\n"},
      {L"first`second", L"\r\n"},
      {L"no entries", L""},
      {L"", L""},
      {L"before`修复`after", L"修复\r\n\r\n"},
      {L"``", L"\r\n\r\n"},
  };
  for (const auto& c : cases) {
    UpdateInfo info;
    SplitUpdateLog(c.text, info);
    EXPECT_EQ(info.updateLog, c.log) << c.text;
  }
  // The entries are appended to a log that already holds text, so a caller that wants a fresh log
  // has to empty it first.
  UpdateInfo info;
  info.updateLog = L"x\r\n";
  SplitUpdateLog(L"`y`", info);
  EXPECT_EQ(info.updateLog, L"x\r\ny\r\n\r\n");
}

TEST(CompareVersions, NumbersCompareInOrder) {
  struct Case {
    std::wstring a;
    std::wstring b;
    std::optional<int> result;
  };
  // Six characters and 57 zeros come before the 9. Since the result must equal 1.0.3, only the
  // first 63 characters may count, and the zeros left in the fourth place weigh the same as no
  // fourth number.
  const std::wstring longer = L"1.0.3." + std::wstring(57, L'0') + L"9";  // the 9 is character 64
  // Missing numbers at the end count as zero, but empty parts are skipped: 1..0.3 equals 1.0.3,
  // which it would not if the gap were a zero. Numbers too big for 64 bits must still be told
  // apart; if both were capped at a maximum, the second parts 1 and 9 would decide and give -1. An
  // empty text, or one with a character other than digits and dots, has no order at all.
  const Case cases[] = {
      {L"1.0.3.3", L"1.0.3.2", 1},
      {L"1.0.3.1", L"1.0.3.2", -1},
      {L"1.0.3.2", L"1.0.3.2", 0},
      {L"1.0", L"1.0.0.0", 0},
      {L"1..0.3", L"1.0.3", 0},
      {L"1.10", L"1.9", 1},
      {L"01.002", L"1.2", 0},
      {L"...", L".", 0},
      {L"99999999999999999999.1", L"99999999999999999998.9", 1},
      {longer, L"1.0.3", 0},
      {L"", L"1.0", std::nullopt},
      {L"1.0", L"", std::nullopt},
      {L"1.0a", L"1.0", std::nullopt},
      {L"1.0", L"1.0 ", std::nullopt},
      {L"-1", L"1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " / " << c.b;
}

TEST(ParseUpdateReply, AcceptedReplyReplacesEveryField) {
  const std::wstring reply =
      LR"({"code":"200","data":{"sp":"1.0","isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.3",)"
      LR"("new_soft":"PelornOCR_V1.0.3.3","download_url":"http://h/i","md5":"ABC",)"
      LR"("updatelog":"`one`two`"}})";
  UpdateInfo info;
  ASSERT_EQ(ParseUpdateReply(reply, info), 0);
  EXPECT_EQ(info.isupdate, L"1");
  EXPECT_EQ(info.isforceupdate, L"0");
  EXPECT_EQ(info.new_ver, L"1.0.3.3");
  EXPECT_EQ(info.new_soft, L"PelornOCR_V1.0.3.3");
  EXPECT_EQ(info.download_url, L"http://h/i");
  EXPECT_EQ(info.md5, L"ABC");
  EXPECT_EQ(info.updateLog, L"one\r\ntwo\r\n\r\n");
  // A second accepted reply (the start-up check asks twice) does not repeat the log.
  ASSERT_EQ(ParseUpdateReply(reply, info), 0);
  EXPECT_EQ(info.updateLog, L"one\r\ntwo\r\n\r\n");
}

// The code must be the string "200" and sp the string "1.0", both to the character, and even a
// space before the opening brace rejects the reply. The first four replies carry a new_ver of 9,
// which would show up in info if any of it were taken over.
TEST(ParseUpdateReply, RejectedRepliesChangeNothingButSp) {
  const wchar_t* rejected[] = {
      LR"({"code":200,"data":{"sp":"1.0","new_ver":"9"}})",
      LR"({"code":"200 ","data":{"sp":"1.0","new_ver":"9"}})",
      LR"( {"code":"200","data":{"sp":"1.0","new_ver":"9"}})",
      LR"({"code":"200","data":{"sp":"1.00","new_ver":"9"}})",
      LR"({"code":"200","data":"x"})",
      LR"(<html>502</html>)",
      LR"()",
  };
  for (const wchar_t* reply : rejected) {
    UpdateInfo info;
    info.new_ver = L"kept";
    info.updateLog = L"kept";
    EXPECT_NE(ParseUpdateReply(reply, info), 0) << reply;
    EXPECT_EQ(info.new_ver, L"kept") << reply;
    EXPECT_EQ(info.updateLog, L"kept") << reply;
  }
}

TEST(UpdaterGlobals, MainMenuSwitchAnywhereWithItsCase) {
  EXPECT_TRUE(HasMainMenuSwitch(L"-PLOCRMAINMENU"));
  EXPECT_TRUE(HasMainMenuSwitch(L"x-PLOCRMAINMENUy z"));
  EXPECT_FALSE(HasMainMenuSwitch(L"-plocrmainmenu"));
  EXPECT_FALSE(HasMainMenuSwitch(L""));
}

TEST(UpdaterGlobals, ValuesFromTheFoldersAndTheClient) {
  // The process id keeps test programs running at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / ("updater_globals_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "programs");
  fs::create_directories(folder / "data");
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  const std::wstring programs = (folder / "programs").wstring() + L"/";

  // At this point the folders hold neither a client program nor a config file, so the version
  // stays empty and the channel falls back to its default. Reading the missing config must not
  // create it, which the last check of this group covers.
  FormUpdaterGlobals(L"", programs);
  EXPECT_TRUE(g_startupMode);
  EXPECT_EQ(g_appDataFolder, (folder / "data").wstring());
  EXPECT_EQ(g_configPath, (folder / "data" / "PelornOCR" / "config.ini").wstring());
  EXPECT_EQ(g_clientExePath, programs + L"PelornOCR");
  EXPECT_EQ(g_installedVersion, L"");
  EXPECT_EQ(g_channel, L"10001");
  EXPECT_FALSE(fs::exists(folder / "data" / "PelornOCR" / "config.ini"));

  // This test program carries the project's version note like the client does.
  fs::copy_file(fs::read_symlink("/proc/self/exe"), folder / "programs" / "PelornOCR");
  fs::create_directories(folder / "data" / "PelornOCR");
  std::ofstream(folder / "data" / "PelornOCR" / "config.ini") << "[PLOCRInfo]\nchannel=20002\n";
  // A second call in the same process must replace the earlier values, not keep them.
  FormUpdaterGlobals(L"PelornOCRUpdate -PLOCRMAINMENU", programs);
  EXPECT_FALSE(g_startupMode);
  const std::wstring version = std::to_wstring(PELORN_VERSION_MAJOR) + L"." +
                              std::to_wstring(PELORN_VERSION_MINOR) + L"." +
                              std::to_wstring(PELORN_VERSION_PATCH) + L"." +
                              std::to_wstring(PELORN_VERSION_TWEAK);
  EXPECT_EQ(g_installedVersion, version);
  EXPECT_EQ(g_channel, L"20002");
  // Later tests in this process would otherwise inherit a data folder that has been removed.
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(folder);
}

namespace {

// The update service on loopback, answering with reply and recording each request's path.
class UpdateService : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server.Get(R"(/api/v3/soft/upgrade/.*)",
                      [this](const httplib::Request& request, httplib::Response& response) {
                        std::lock_guard lock(mutex);
                        targets.push_back(request.target);
                        response.set_content(reply, "application/json");
                      });
    ASSERT_TRUE(server.Start());
    // The first %s takes the installed version and the second the channel.
    g_updateUrlTemplate = server.Url("/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/%s/channel/%s");
    g_installedVersion = L"1.0.3.2";
    g_channel = L"10001";
  }
  // The data must be empty or begin with a comma, since it follows the sp field; an empty one
  // gives {"code":"200","data":{"sp":"1.0"}}.
  void Reply(const std::string& data) { reply = R"({"code":"200","data":{"sp":"1.0")" + data + "}}"; }
  // Returns a copy made under the lock, because the server's handler appends on another thread.
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex);
    return targets;
  }

  LoopbackHttp server;
  std::mutex mutex;
  std::string reply;
  std::vector<std::string> targets;
};

}  // namespace

TEST_F(UpdateService, RequestCarriesTheInstalledVersionAndChannel) {
  Reply("");
  // An unknown version leaves its place in the path empty, and the request is still sent.
  g_installedVersion = L"";
  ASSERT_EQ(FetchUpdateInfo(), 0);
  g_installedVersion = L"1.0.3.2";
  g_channel = L"20002";
  ASSERT_EQ(FetchUpdateInfo(), 0);
  ASSERT_EQ(Targets().size(), 2u);
  EXPECT_EQ(Targets()[0], "/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver//channel/10001");
  EXPECT_EQ(Targets()[1], "/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/1.0.3.2/channel/20002");
}

// An update is offered when the versions differ, even if the offered one is older, and a missing
// isupdate counts as yes. An installed version that is unknown, or an offered one that cannot be
// compared, such as 2.0b, gives no offer.
TEST_F(UpdateService, Decisions) {
  struct Case {
    std::string data;
    std::wstring installed;
    bool forced;
    bool available;
  };
  // What an installable update carries besides its version.
  const std::string file = R"(,"download_url":"http://127.0.0.1/i","md5":"0123456789abcdef0123456789ABCDEF")";
  const Case cases[] = {
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.3")", L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0.3.1")", L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"1.0")", L"1.0.0.0", false, false},
      {R"(,"isupdate":"0","isforceupdate":"0","new_ver":"2.0")", L"1.0.3.2", false, false},
      {R"(,"isupdate":"1","new_ver":"2.0")" + file, L"1.0.3.2", true, true},
      {R"(,"new_ver":"2.0","isforceupdate":"1")" + file, L"1.0.3.2", true, true},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"2.0")", L"", false, false},
      {R"(,"isupdate":"1","isforceupdate":"0","new_ver":"2.0b")", L"1.0.3.2", false, false},
      // Forcing needs a whole update: a reply without the flag that offers nothing forces nothing.
      {R"(,"isupdate":"0")", L"1.0.3.2", false, false},
      {R"(,"isupdate":"0","new_ver":"2.0")" + file, L"1.0.3.2", false, false},
      {R"(,"isupdate":"1","new_ver":"1.0.3.2")" + file, L"1.0.3.2", false, false},
      {R"(,"isupdate":"1","new_ver":"1.0.3.1")" + file, L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","new_ver":"2.0")", L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","new_ver":"2.0","md5":"0123456789abcdef0123456789abcdef")", L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","new_ver":"2.0","download_url":"http://127.0.0.1/i","md5":"xyz")", L"1.0.3.2", false, true},
      {R"(,"isupdate":"1","new_ver":"2.0")" + file, L"", false, false},
  };
  for (const auto& c : cases) {
    Reply(c.data);
    g_installedVersion = c.installed;
    EXPECT_EQ(IsForcedUpdate(), c.forced) << c.data;
    EXPECT_EQ(IsUpdateAvailable(), c.available) << c.data;
  }
  reply = R"({"code":200,"data":{"sp":"1.0","isupdate":"1","new_ver":"2.0"}})";
  EXPECT_FALSE(IsForcedUpdate());
  EXPECT_FALSE(IsUpdateAvailable());
  g_updateUrlTemplate = L"http://127.0.0.1:1/ver/%s/channel/%s";
  EXPECT_FALSE(IsForcedUpdate());
  EXPECT_FALSE(IsUpdateAvailable());
}
