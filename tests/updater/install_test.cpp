#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "client/companions/file_md5.h"
#include "kit/win/encoding.h"
#include "tests/client/account/loopback_http.h"
#include "updater/install_task.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"
#include "tests/support/file_bytes.h"
#include "tests/updater/recording_reporter.h"

namespace fs = std::filesystem;

namespace {

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder's name is not ASCII: paths go through the locale's character set.
    folder = fs::temp_directory_path() / ("updater_install_安装_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    g_appDataFolder = Utf8ToWide(folder.string());
    g_installTasks.clear();
    // A test installer that records its arguments, padded so the download takes many blocks.
    installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "installer-ran").string() +
                "'\nexit 0\n# " + std::string(4 << 20, 'x') + "\n";
    server.server.Get("/files/installer", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer, "application/octet-stream");
    });
    server.server.Get("/files/unsized", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t block = std::min<std::size_t>(64 << 10, installer.size() - offset);
            if (block == 0)
              sink.done();
            else
              sink.write(installer.data() + offset, block);
            return true;
          });
    });
    ASSERT_TRUE(server.Start());
    std::ofstream(folder / "expected", std::ios::binary) << installer;
    digest = FileMd5Hex(Utf8ToWide((folder / "expected").string()));
    fs::remove(folder / "expected");
  }
  void TearDown() override { fs::remove_all(folder); }

  void Offer(const std::wstring& file, const std::wstring& newSoft, const std::wstring& md5) {
    g_updateInfo = UpdateInfo{};
    g_updateInfo.download_url = server.Url(std::string(file.begin(), file.end()));
    g_updateInfo.new_soft = newSoft;
    g_updateInfo.md5 = md5;
  }
  static std::wstring Upper(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    return text;
  }

  fs::path folder;
  std::string installer;
  std::wstring digest;
  LoopbackHttp server;
};

}  // namespace

TEST_F(Install, VerifiedInstallerRunsSilentlyWithRisingProgress) {
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", Upper(digest));
  std::ofstream(folder / "PelornOCR_V1.0.3.3") << "an older download";
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_EQ(g_installerPath, g_appDataFolder + L"/PelornOCR_V1.0.3.3");
  EXPECT_FALSE(window->failed);
  EXPECT_TRUE(window->done);
  EXPECT_TRUE(window->minimiseMode);
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "/S\n/V=U\n");
  EXPECT_EQ(ReadFileBytes(folder / "PelornOCR_V1.0.3.3"), installer);
  struct stat info {};
  ASSERT_EQ(stat((folder / "PelornOCR_V1.0.3.3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_GE(window->progress.size(), 2u);
  EXPECT_TRUE(std::is_sorted(window->progress.begin(), window->progress.end()));
  EXPECT_LT(window->progress.front(), 100);
  EXPECT_EQ(window->progress.back(), 100);
}

TEST_F(Install, WrongDigestNeverRunsTheInstaller) {
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", L"0123456789abcdef0123456789abcdef");
  auto window = std::make_shared<RecordingReporter>();
  window->minimiseMode = true;
  InstallWorker(window);
  EXPECT_TRUE(window->failed);
  EXPECT_FALSE(window->done);
  EXPECT_FALSE(window->minimiseMode);
  EXPECT_FALSE(fs::exists(folder / "installer-ran"));
  struct stat info {};
  ASSERT_EQ(stat((folder / "PelornOCR_V1.0.3.3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0111, 0u);
}

TEST_F(Install, FailedDownloadWithoutDigestIsAFailure) {
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", L"");
  g_updateInfo.download_url = L"http://127.0.0.1:1/files/installer";
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_TRUE(window->failed);
  EXPECT_FALSE(window->done);
}

TEST_F(Install, UnsizedDownloadShowsNoProgressButInstalls) {
  Offer(L"/files/unsized", L"PelornOCR_V1.0.3.3", digest);
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_TRUE(window->progress.empty());
  EXPECT_TRUE(window->done);
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "/S\n/V=U\n");
}

TEST_F(Install, InstallerNameIsAPlainFileInTheDataFolder) {
  struct Case {
    std::wstring newSoft;
    std::wstring stored;
  };
  const Case cases[] = {
      {L"", L"PelornOCR_V9.9.9.9"},
      {L"../../evil", L"evil"},
      {L"/etc/passwd", L"passwd"},
      {L"sub/", L"PelornOCR_V9.9.9.9"},
      {L"..", L"PelornOCR_V9.9.9.9"},
      {L"PelornOCR_V1.0.3.3", L"PelornOCR_V1.0.3.3"},
  };
  for (const auto& c : cases) {
    g_updateInfo = UpdateInfo{};
    g_updateInfo.new_soft = c.newSoft;
    FormInstallerPath();
    EXPECT_EQ(g_installerPath, g_appDataFolder + L"/" + c.stored) << c.newSoft;
    EXPECT_EQ(g_updateInfo.new_soft, c.stored) << c.newSoft;
  }
}
