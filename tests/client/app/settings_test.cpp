/*
 * Checks how settings come together from built-in defaults, an optional PelornOCR.ini in the
 * program folder and a file named by PELORN_SETTINGS. A load gives either settings or nothing plus
 * an error that names the file at fault, while a line it cannot use costs only a warning on
 * stderr. A reload changes the settings shared by the whole process, and takes over addresses but
 * not the sign-in key.
 */
#include "client/app/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The variable belongs to the process. It is cleared first so that one set in the shell has no
  // effect, and again afterwards so that later tests do not inherit it.
  void SetUp() override { unsetenv("PELORN_SETTINGS"); }
  void TearDown() override { unsetenv("PELORN_SETTINGS"); }
  std::wstring ProgramFolder() const { return folder_.path().wstring() + L"/"; }
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }

  TempFolder folder_{"client-app-settings"};
};

}  // namespace

TEST_F(SettingsTest, NamedFilesThatCannotServeStopWithTheirName) {
  Write("no-section.ini", "; nothing here\n[Other]\napiHost=http://127.0.0.1:1\n");
  Write("not-a-cert.pem", "hello");
  Write("missing-ca.ini", "[Settings]\ncaFile=" + (folder_ / "nothing.pem").string() + "\n");
  Write("bad-ca.ini", "[Settings]\ncaFile=" + (folder_ / "not-a-cert.pem").string() + "\n");
  // A folder of that name exists but cannot be read as a file, which must count as an error too.
  fs::create_directory(folder_ / "folder.ini");
  // The second name is the one the error must contain. For a bad caFile that is the certificate
  // file, not the settings file that mentions it.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.ini", "missing.ini"},
      {"folder.ini", "folder.ini"},
      {"no-section.ini", "no-section.ini"},
      {"missing-ca.ini", "nothing.pem"},
      {"bad-ca.ini", "not-a-cert.pem"},
  };
  for (const auto& [file, named] : cases) {
    setenv("PELORN_SETTINGS", (folder_ / file).c_str(), 1);
    std::string error;
    // There is no program folder here, so the named file is the only possible cause of the
    // failure.
    EXPECT_FALSE(LoadAppSettings(L"/nonexistent/", error)) << file;
    EXPECT_NE(error.find(named), std::string::npos) << file << ": " << error;
  }
}

TEST_F(SettingsTest, InstalledFileIsOptionalButMustBeReadableWhenPresent) {
  std::string error;
  auto defaults = LoadAppSettings(ProgramFolder(), error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(defaults->apiHost, DefaultAppSettings().apiHost);
  // Something is now there under the installed name, so the loader may not treat it as absent and
  // fall back to the defaults.
  fs::create_directory(folder_ / "PelornOCR.ini");
  EXPECT_FALSE(LoadAppSettings(ProgramFolder(), error));
  EXPECT_NE(error.find("PelornOCR.ini"), std::string::npos) << error;
}

TEST_F(SettingsTest, LinesNotUnderstoodAreSkippedWithAWarning) {
  Write("PelornOCR.ini", "[settings]\n; local\nAPIHOST = http://127.0.0.1:1 \nhomeHost\n");
  // The named file is laid over the installed one: homeHost comes from here, while apiHost keeps
  // its installed value.
  setenv("PELORN_SETTINGS", Write("more.ini", "[Settings]\nhomeHost=http://home\n").c_str(), 1);
  testing::internal::CaptureStderr();
  std::string error;
  auto settings = LoadAppSettings(ProgramFolder(), error);
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->apiHost, L"http://127.0.0.1:1");
  EXPECT_EQ(settings->homeHost, L"http://home");
  EXPECT_EQ(warnings,
            "warning: line 4 of the settings file " + (folder_ / "PelornOCR.ini").string() +
                " is not understood; skipped\n");
}

TEST_F(SettingsTest, TheRecognitionTimeoutIsAWholeNumberOfSecondsOrKeepsItsValue) {
  // 40 is the default, kept for zero, negative, non-numeric, oversized and empty values.
  const std::pair<std::string, long> cases[] = {
      {"90", 90}, {"0", 40}, {"-5", 40}, {"ten", 40}, {"99999999999", 40}, {"", 40}};
  for (const auto& [text, seconds] : cases) {
    const fs::path file = Write("timeout.ini", "[Settings]\nrecognitionTimeout=" + text + "\n");
    testing::internal::CaptureStderr();
    std::string error;
    auto settings = OverlayAppSettings(DefaultAppSettings(), file.wstring(), error);
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settings) << error;
    EXPECT_EQ(settings->recognitionTimeoutSeconds, seconds) << text;
    // Only 90 is accepted, so only it may stay silent; each value that falls back to 40 has to
    // print a warning.
    EXPECT_EQ(warnings.empty(), seconds != 40) << text;
  }
}

TEST_F(SettingsTest, AReadAgainTakesTheNewAddressesOnlyAndSkipsAnUnusableFile) {
  const fs::path named = Write("moving.ini", "[Settings]\napiHost=http://127.0.0.1:1001\nsignInKey=first\n");
  setenv("PELORN_SETTINGS", named.c_str(), 1);
  ReloadAppSettings();
  ASSERT_EQ(GetAppSettings().apiHost, L"http://127.0.0.1:1001");
  // Taken as it stands and not compared with "first", since a reload is not expected to pick up
  // the key.
  const std::wstring key = GetAppSettings().signInKey;

  Write("moving.ini",
        "[Settings]\nhomeHost=http://127.0.0.1:2002\nwebSiteHost=http://127.0.0.1:2002\n"
        "apiHost=http://127.0.0.1:2002\nproviderDomain=.localhost:2002\nsignInKey=second\n");
  ReloadAppSettings();
  const AppSettings moved = GetAppSettings();
  EXPECT_EQ(moved.homeHost, L"http://127.0.0.1:2002");
  EXPECT_EQ(moved.webSiteHost, L"http://127.0.0.1:2002");
  EXPECT_EQ(moved.apiHost, L"http://127.0.0.1:2002");
  EXPECT_EQ(moved.providerDomain, L".localhost:2002");
  EXPECT_EQ(moved.signInKey, key) << "the saved sign-in stays readable";

  // Caught half-written: the addresses stay as they were.
  Write("moving.ini", "");
  ReloadAppSettings();
  // An empty file has no [Settings] section and so cannot be used; the last good address stays,
  // not the default.
  EXPECT_EQ(GetAppSettings().apiHost, L"http://127.0.0.1:2002");
}
