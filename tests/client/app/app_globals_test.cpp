/*
 * Runs FormAppGlobals against a throwaway home and program folder, then checks the global paths it
 * fills and the addresses built from them. The version is taken from the program file, and the
 * channel from config.ini in the data folder, which is created with the default channel when
 * absent. The globals outlive each test, so every test calls FormAppGlobals itself before it looks
 * at them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/app/app_globals.h"
#include "client/app/private_files.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// A fresh home with a program folder holding a copy of this test program as the client.
class AppGlobalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One home per process: GLib reads HOME once.
    root_ = fs::temp_directory_path() / ("app_globals_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / "Desktop");
    fs::create_directories(root_ / "program");
    // These three variables steer where the home, data and configuration folders are found, and
    // keep the tests out of the real user's files.
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // The product version is read from this copy, which is why removing it in the last test gives
    // an empty version.
    fs::copy_file(GetModulePath(), root_ / "program" / "PelornOCR");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::wstring ProgramFolder() const { return (root_ / "program").wstring() + L"/"; }
  fs::path ConfigFile() const { return root_ / "data" / "PelornOCR" / "config.ini"; }

  fs::path root_;
};

}  // namespace

TEST_F(AppGlobalsTest, FirstRunCreatesTheDataFolderAndDefaultChannel) {
  FormAppGlobals(ProgramFolder());
  EXPECT_EQ(g_productVersion, L"1.0.3.2");
  EXPECT_EQ(g_channel, L"10001");
  ASSERT_TRUE(fs::exists(ConfigFile()));
  // The file must hold the default under its section, so that the next start reads the same
  // channel back.
  EXPECT_NE(ReadFileBytes(ConfigFile()).find("[PLOCRInfo]\nchannel=10001"), std::string::npos);
  EXPECT_EQ(AutoLoginApiUrl(),
            L"https://api.pelornocr.com/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001");
  EXPECT_EQ(LoginPageUrl(),
            L"https://web.pelornocr.com/index/account/login/pro/ocr/ver/1.0.3.2/channel/10001");
  EXPECT_EQ(BindPhonePageUrl(),
            L"https://web.pelornocr.com/index/account/bindphone/pro/ocr/ver/1.0.3.2/channel/"
            L"10001/uid/");
  EXPECT_EQ(ProductInfoApiUrl(),
            L"https://api.pelornocr.com/api/v3/soft/ocr/ver/1.0.3.2/channel/10001");
  EXPECT_EQ(AboutPageUrl(), L"https://www.pelornocr.com/about");
  EXPECT_EQ(BlankPageUrl(), L"https://web.pelornocr.com/index/index/blank");
}

TEST_F(AppGlobalsTest, TheDataFolderAndItsFilesArePrivateWhateverTheUmask) {
  // With a mask of 0 no permission bits are taken away, so the private modes below have to come
  // from the code itself. The mask belongs to the whole process and is put back before the checks.
  const mode_t old = umask(0);
  FormAppGlobals(ProgramFolder());
  // The stream creates this file readable and writable for everyone, so MakePrivateFile has to
  // narrow a file that already exists.
  std::ofstream(WideToUtf8(g_singleOcrFilePath)) << "prepared picture";
  MakePrivateFile(g_singleOcrFilePath);
  MakePrivateFolder(g_dataFolder + L"batch/");
  umask(old);
  // A failed stat gives 01000, which equals none of the expected modes, so a missing file fails
  // the comparison instead of passing unnoticed.
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000u;
  };
  const fs::path data = root_ / "data" / "PelornOCR";
  EXPECT_EQ(mode(data), 0700u);
  EXPECT_EQ(mode(data / "batch"), 0700u);
  EXPECT_EQ(mode(ConfigFile()), 0600u);
  EXPECT_EQ(mode(data / "singleocrfile.jpg"), 0600u);
}

TEST_F(AppGlobalsTest, FoldersEndWithOneSlashAndFilesSitInTheDataFolder) {
  FormAppGlobals(ProgramFolder());
  EXPECT_EQ(g_moduleFolder, ProgramFolder());
  EXPECT_EQ(g_dataFolder, (root_ / "data" / "PelornOCR").wstring() + L"/");
  EXPECT_EQ(g_desktopFolder, (root_ / "home" / "Desktop").wstring() + L"/");
  // Until something else is chosen, custom output goes to the desktop.
  EXPECT_EQ(g_customOutputFolder, g_desktopFolder);
  // FolderOf keeps the trailing slash, so its result can be compared with the data folder
  // directly. The folder already ends with a slash, so a name joined with another one would show
  // up as "//".
  for (const std::wstring* path : {&g_singleCutPicPath, &g_singleOcrFilePath, &g_screenCutPicPath,
                                   &g_screenOcrFilePath, &g_avatarPath, &g_credentialPath,
                                   &g_pdfInstallerPath, &g_configPath}) {
    EXPECT_EQ(FolderOf(*path), g_dataFolder) << *path;
    EXPECT_EQ(path->find(L"//"), std::wstring::npos) << *path;
  }
  EXPECT_EQ(g_updaterPath, ProgramFolder() + L"PelornOCRUpdate");
  EXPECT_EQ(g_credentialPath, g_dataFolder + L"ud");
}

TEST_F(AppGlobalsTest, ConfiguredChannelReachesEveryAddress) {
  struct Case {
    const char* content;
    const wchar_t* channel;
  };
  // Only the first file names a channel under the right section; a missing key, another section
  // and plain text all leave 10001.
  const Case cases[] = {
      {"[PLOCRInfo]\nchannel=20002\n", L"20002"},
      {"[PLOCRInfo]\nother=1\n", L"10001"},
      {"[Elsewhere]\nchannel=30003\n", L"10001"},
      {"not an ini file at all", L"10001"},
  };
  for (const Case& c : cases) {
    fs::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile()) << c.content;
    // After the first case the global holds 20002. Putting the default back keeps that value out
    // of the cases whose file names no channel.
    g_channel = L"10001";
    FormAppGlobals(ProgramFolder());
    EXPECT_EQ(g_channel, c.channel) << c.content;
    EXPECT_TRUE(AutoLoginApiUrl().ends_with(std::wstring(L"/channel/") + c.channel)) << c.content;
    EXPECT_EQ(ReadFileBytes(ConfigFile()), c.content) << "an existing file is left as it is";
  }
}

// The empty version still takes its place between two slashes, so the segments after it keep their
// positions in the address.
TEST_F(AppGlobalsTest, ProgramWithoutVersionLeavesTheSegmentEmpty) {
  fs::remove(root_ / "program" / "PelornOCR");
  FormAppGlobals(ProgramFolder());
  EXPECT_EQ(g_productVersion, L"");
  EXPECT_TRUE(AutoLoginApiUrl().ends_with(L"/ver//channel/10001"));
}
