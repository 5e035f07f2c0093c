// The update service: the update reply per channel, installer downloads and their digests, the
// PDF converter's product information, and files outside the releases staying out of reach.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "services/store/file_io.h"
#include "tests/services/world/world_server.h"

namespace {

// Version and channel go into the path unescaped, so callers pass text that is already valid in a
// URL. An empty version gives "/ver//channel/10001", a form the tests use on purpose.
std::string UpdatePath(const std::string& version, const std::string& channel) {
  return "/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/" + version + "/channel/" + channel;
}

// Looks only at the body and ignores the HTTP status, so callers judge the outcome by the reply's
// own "code" member. The default channel is the one whose sample release lies in releases/10001.
Json::Value Check(const WorldServer& world, const std::string& version,
                  const std::string& channel = "10001") {
  return ParseObject(world.Get(UpdatePath(version, channel)).body);
}

// The path part of a URL the server handed out.
std::string PathOf(const WorldServer& world, const std::string& url) {
  // This is EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_EQ(url.rfind(world.base(), 0), 0u) << url;
  return url.substr(world.base().size());
}

// Overwrites the channel's release.json but leaves installers from earlier calls in the folder,
// which matters when a test writes to the same channel again and again.
void WriteRelease(const WorldServer& world, const std::string& channel, const std::string& json,
                  const std::string& installer) {
  std::filesystem::path folder = world.data() / "releases" / channel;
  std::filesystem::create_directories(folder);
  WriteFileAtomically(folder / "release.json", json, 0644);
  // An empty name writes no installer, which is how a release that points at an absent file is set
  // up.
  if (!installer.empty()) WriteFileAtomically(folder / installer, "#!/bin/sh\n", 0755);
}

}  // namespace

TEST(UpdateService, AFreshDataFolderOffersNothing) {
  // With false the server starts without the sample release that the other tests find.
  WorldServer world(false);
  for (const char* installed : {"1.0.3.2", "", "0.1"}) {
    const Json::Value reply = Check(world, installed);
    ASSERT_EQ(reply["code"].asString(), "200") << installed;
    EXPECT_EQ(reply["data"]["isupdate"].asString(), "0") << installed;
    EXPECT_EQ(reply["data"]["isforceupdate"].asString(), "0") << installed;
    EXPECT_FALSE(reply["data"].isMember("download_url")) << installed;
  }
  // Checked after the requests, so it also shows that asking for an update does not create the
  // folder.
  EXPECT_FALSE(std::filesystem::exists(world.data() / "releases"));
}

TEST(UpdateService, SampleReleaseIsOfferedWithItsInstaller) {
  WorldServer world;
  Json::Value reply = Check(world, "1.0.3.2");
  // asString() would turn the number 200 into "200" as well, so the type is checked before the
  // text.
  ASSERT_TRUE(reply["code"].isString());
  ASSERT_EQ(reply["code"].asString(), "200");
  // Through a const reference, a missing key reads as null and is not inserted. The isString()
  // checks below therefore fail for a member that was left out.
  const Json::Value& data = reply["data"];
  for (const char* key : {"sp", "isupdate", "isforceupdate", "new_ver", "new_soft", "download_url",
                          "md5", "updatelog"}) {
    EXPECT_TRUE(data[key].isString()) << key;
  }
  EXPECT_EQ(data["sp"].asString(), "1.0");
  EXPECT_EQ(data["isupdate"].asString(), "1");
  EXPECT_EQ(data["isforceupdate"].asString(), "0");
  EXPECT_EQ(data["new_ver"].asString(), "1.0.4.0");
  EXPECT_EQ(data["new_soft"].asString(), "PelornOCR_V1.0.4.0");

  std::string log = data["updatelog"].asString();
  // front() and back() need a non-empty string, and two characters are the least that can hold
  // separate opening and closing backticks.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.front(), '`');
  EXPECT_EQ(log.back(), '`');
  // Neighbouring entries share a backtick, so n entries need n + 1 of them: one entry is "`a`"
  // with two, four entries have five.
  EXPECT_EQ(std::count(log.begin(), log.end(), '`'), 5);  // four entries

  // Follows the link from the reply instead of a path built here, so a link that does not match
  // the download route fails the test.
  HttpReply installer = world.Get(PathOf(world, data["download_url"].asString()));
  EXPECT_EQ(installer.status, 200);
  EXPECT_EQ(installer.contentType, "application/octet-stream");
  EXPECT_EQ(installer.body, ReadFileBytes(world.data() / "releases/10001/PelornOCR_V1.0.4.0"));
  // The digest is taken over the bytes received, just as a client would check its download.
  EXPECT_EQ(data["md5"].asString(), Md5Hex(installer.body));
}

TEST(UpdateService, OfferDependsOnTheInstalledVersion) {
  WorldServer world;
  WriteRelease(world, "20002",
               R"({"version": "2.1", "forced": true, "changes": ["a"], "installer": "Setup-2.1"})",
               "Setup-2.1");
  const struct {
    const char* installed;
    const char* update;
    const char* forced;
  } cases[] = {
      {"2.0.9.9", "1", "1"},  // older: a forced update
      {"2.1.0.0", "0", "0"},  // the same version, written longer: nothing is forced
      {"2.1.0.1", "0", "0"},  // newer than the release
      {"", "1", "1"},         // unreadable versions get the release
      {"abc", "1", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed);
    Json::Value reply = Check(world, c.installed, "20002");
    ASSERT_EQ(reply["code"].asString(), "200");
    EXPECT_EQ(reply["data"]["isupdate"].asString(), c.update);
    EXPECT_EQ(reply["data"]["isforceupdate"].asString(), c.forced);
    // The change log comes with each reply here, even when no update is offered.
    EXPECT_EQ(reply["data"]["updatelog"].asString(), "`a`");
  }
}

TEST(UpdateService, ChannelsWithoutReleaseAndBrokenReleases) {
  WorldServer world;
  Json::Value none = Check(world, "1.0.3.2", "30003");
  ASSERT_EQ(none["code"].asString(), "200");
  EXPECT_EQ(none["data"]["sp"].asString(), "1.0");
  EXPECT_EQ(none["data"]["isupdate"].asString(), "0");
  EXPECT_EQ(none["data"]["isforceupdate"].asString(), "0");

  // A channel name with a dot is refused, unlike 30003 above, which is well formed, has no release
  // and gets a normal "200" reply.
  EXPECT_NE(Check(world, "1.0.3.2", "bad.channel")["code"].asString(), "200");

  // The cases share one channel, and the file "x" from the first case stays in the folder. The
  // missing installer therefore has a name of its own, "gone". A backtick inside a change is
  // refused because it separates entries: "`a`b`" would read as two changes.
  const struct {
    const char* what;
    const char* json;
    const char* installer;
  } broken[] = {
      {"not JSON", "{", "x"},
      {"version with letters", R"({"version": "1.a", "installer": "x"})", "x"},
      {"installer missing", R"({"version": "1.1", "installer": "gone"})", ""},
      {"installer outside the folder", R"({"version": "1.1", "installer": "../x"})", ""},
      {"backtick in a change", R"({"version": "1.1", "changes": ["a`b"], "installer": "x"})", "x"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.what);
    WriteRelease(world, "40004", c.json, c.installer);
    Json::Value reply = Check(world, "1.0", "40004");
    EXPECT_EQ(reply["code"].asString(), "500");
    // An error carries no data at all, so a client cannot take up half an offer.
    EXPECT_FALSE(reply.isMember("data"));
  }
  // The file is read at every request: a mended release works without a restart.
  WriteRelease(world, "40004", R"({"version": "1.1", "installer": "x"})", "x");
  // 1.0 is older than the mended 1.1, so the update is offered again in the channel that has just
  // answered "500".
  EXPECT_EQ(Check(world, "1.0", "40004")["data"]["isupdate"].asString(), "1");
}

TEST(UpdateService, OnlyInstallersAreServed) {
  WorldServer world;
  // %2F stands for a slash and %2E for a dot, so these paths climb only once they are decoded.
  // From releases/10001, "../../demo-account.json" would reach the account file in the data
  // folder. The list also holds files that exist in the right folder but are not installers, such
  // as release.json.
  const char* refused[] = {
      "/download/ocr/10001/release.json",
      "/download/ocr/10001/..%2F..%2Fdemo-account.json",
      "/download/ocr/10001/../../demo-account.json",
      "/download/ocr/..%2F..%2F/demo-account.json",
      "/download/ocr/%2E%2E/demo-account.json",
      "/download/ocr/10001/%2E%2E%2F%2E%2E%2Faccounts.sqlite",
      "/download/ocr/99999/PelornOCR_V1.0.4.0",
      "/download/pdfconverter/product.json",
      "/download/pdfconverter/..%2Fdemo-account.json",
      "/download/pdfconverter/%2Fetc%2Fpasswd",
  };
  std::string token = ParseObject(ReadFileBytes(world.data() / "demo-account.json"))["token"].asString();
  // Searching for an empty string succeeds at position 0, so with an empty token the check in the
  // loop would fail for each path and say nothing about the replies.
  ASSERT_FALSE(token.empty());
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    HttpReply reply = world.Get(path);
    EXPECT_EQ(reply.status, 404);
    // Looks at the body as well as the status, since a 404 could still carry the file's text.
    EXPECT_EQ(reply.body.find(token), std::string::npos);
  }
}

TEST(UpdateService, PdfConverterInformationAndInstaller) {
  WorldServer world;
  Json::Value reply = ParseObject(world.Get("/api/v3/soft/ocr/ver/1.0.3.2/channel/10001").body);
  ASSERT_EQ(reply["code"].asString(), "200");
  const Json::Value& data = reply["data"];
  EXPECT_EQ(data["sp"].asString(), "1.0");
  EXPECT_EQ(data["pdfname"].asString(), "PelornPDFConver");
  EXPECT_EQ(data["pdfparam"].asString(), "/S");

  HttpReply installer = world.Get(PathOf(world, data["pdfdlurl"].asString()));
  // An ASSERT, because the body is written to disk and run as a program below.
  ASSERT_EQ(installer.status, 200);
  EXPECT_EQ(data["pdfmd5"].asString(), Md5Hex(installer.body));

  // The sample installer runs and records its arguments.
  std::filesystem::path copy = world.data() / "downloaded-installer";
  // The mode gives the owner the right to execute, without which the shell could not start the
  // copy.
  WriteFileAtomically(copy, installer.body, 0700);
  std::filesystem::path log = world.data() / "installer.log";
  // The assignment in front of the command sets the variable for that one run only. The quotes
  // keep "/D=two words" a single argument, so the log must hold two lines, not three.
  std::string command =
      "PELORN_INSTALLER_LOG='" + log.string() + "' '" + copy.string() + "' /S '/D=two words'";
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code. WEXITSTATUS has a meaning only after
  // WIFEXITED has shown a normal exit.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(log), "/S\n/D=two words\n");

  // Without the variable, the record lands beside the installer.
  ASSERT_EQ(std::system(("'" + copy.string() + "' -x").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(copy.string() + ".args"), "-x\n");

  // Comes last because it breaks the data folder for the steps above. With the installer gone, the
  // same request answers "500" and no longer describes a download that cannot be fetched.
  std::filesystem::remove(world.data() / "pdfconverter/PelornPDFConverInst");
  EXPECT_EQ(
      ParseObject(world.Get("/api/v3/soft/ocr/ver/1.0.3.2/channel/10001").body)["code"].asString(),
      "500");
}
