#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "client/companions/file_md5.h"
#include "kit/win/encoding.h"
#include "kit/win/process_list.h"
#include "tests/client/account/loopback_http.h"
#include "updater/install_task.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"
#include "tests/support/file_bytes.h"
#include "tests/updater/recording_reporter.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// A stand-in client, a copy of sleep named like it: the install worker ends it before running the
// installer. What the worker starts again (g_clientExePath) is a script that notes each start.
class StandInClient {
 public:
  explicit StandInClient(const fs::path& folder)
      : m_program(folder / "stand-in" / "PelornOCR"), m_again(folder / "client-again") {
    fs::create_directories(m_program.parent_path());
    fs::copy_file("/bin/sleep", m_program, fs::copy_options::overwrite_existing);
    std::ofstream(m_again) << "#!/bin/sh\necho started >> \"$0.log\"\n";
    fs::permissions(m_again, fs::perms::owner_all);
    g_clientExePath = Utf8ToWide(m_again.string());
  }
  ~StandInClient() {
    // Ended sets m_pid to -1 once it has reaped the process, so a process id that may have been
    // reused is not killed here.
    if (m_pid > 0) kill(m_pid, SIGKILL), waitpid(m_pid, nullptr, 0);
  }
  void Start() {
    const std::string program = m_program.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
    ASSERT_EQ(posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ), 0);
    for (int i = 0; i < 200; ++i) {
      for (const ProcessEntry& entry : ListUserProcesses())
        if (entry.fileName == L"PelornOCR") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the stand-in never ran";
  }
  // Whether ours ended (reaped) within tries × 10 ms.
  bool Ended(int tries = 300) {
    for (int i = 0; i < tries; ++i) {
      // With WNOHANG waitpid returns 0 while the process still runs. Success also reaps it and
      // clears m_pid, so Start can be used again.
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return m_pid = -1, true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // How often the client was started again, once that start had a moment.
  std::size_t Restarts() const {
    // The script runs on its own after the worker returns, so its line in the log may come a
    // little later. Each start appends one line, which makes the count cumulative over the
    // object's life.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string log = ReadFileBytes(m_again.string() + ".log");
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
  }

 private:
  fs::path m_program;
  fs::path m_again;
  pid_t m_pid = -1;
};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // The worker ends the user's client by name: only inside a namespace of its own is that the
    // stand-in alone.
    ASSERT_STREQ(std::getenv("PELORN_ISOLATED"), "1") << "run through pelorn-isolated-run";
    // The folder's name is not ASCII: paths go through the locale's character set.
    folder = fs::temp_directory_path() / ("updater_install_安装_" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    g_appDataFolder = Utf8ToWide(folder.string());
    g_installTasks.clear();
    // A test installer that records its arguments, padded so the download takes many blocks.
    installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder / "installer-ran").string() +
                "'\nexit 0\n# " + std::string(4 << 20, 'x') + "\n";
    // The handlers read installer when a request comes in, so a test may replace it after SetUp.
    // It must then work out a new digest too, because the member digest belongs to the bytes set
    // here.
    server.server.Get("/files/installer", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer, "application/octet-stream");
    });
    server.server.Get("/files/unsized", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            // offset counts the bytes sent so far. Each call sends up to 64 KiB, and once nothing
            // is left done() ends the body. Chunked encoding carries no total length.
            const std::size_t block = std::min<std::size_t>(64 << 10, installer.size() - offset);
            if (block == 0)
              sink.done();
            else
              sink.write(installer.data() + offset, block);
            return true;
          });
    });
    // Half of the installer, then the connection ends.
    server.server.Get("/files/truncated", [this](const httplib::Request&, httplib::Response& res) {
      // The full size is announced, so the client can tell that the body stopped short. The second
      // call comes with an offset above 0 and returns false, which drops the connection.
      res.set_content_provider(installer.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(installer.data(), installer.size() / 2);
                                 return true;
                               });
    });
    // A block, then nothing more until the client gives up.
    server.server.Get("/files/stalled", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(installer.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) {
                                   // Holds the connection for at most 100 x 50 ms, five seconds.
                                   // TearDown sets stop to end the wait early.
                                   for (int i = 0; i < 100 && !stop; ++i)
                                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                   return false;
                                 }
                                 sink.write(installer.data(), 64 << 10);
                                 return true;
                               });
    });
    server.server.Get("/files/missing", [this](const httplib::Request&, httplib::Response& res) {
      // The body is the genuine installer, so its digest would match. Only the status tells the
      // worker that this download failed.
      res.status = 404;
      res.set_content(installer, "application/octet-stream");
    });
    ASSERT_TRUE(server.Start());
    std::ofstream(folder / "expected", std::ios::binary) << installer;
    // FileMd5Hex reads a file, so the bytes are written out for it and the file is removed again.
    digest = FileMd5Hex(Utf8ToWide((folder / "expected").string()));
    fs::remove(folder / "expected");
  }
  void TearDown() override {
    // Set before the server is destroyed, so a handler still stalling returns soon.
    stop = true;
    fs::remove_all(folder);
  }

  // Starts from an empty UpdateInfo so nothing carries over from an earlier offer. The path is
  // narrowed character by character, which is right for ASCII only.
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
  std::atomic<bool> stop{false};
  // Declared last and so destroyed first, while the installer and stop that its handlers use still
  // exist.
  LoopbackHttp server;
};

}  // namespace

// Covers the whole good path. The digest is offered in upper case to show that case does not
// matter, and an older file of the same name must be replaced by the download.
TEST_F(Install, VerifiedInstallerRunsSilentlyWithRisingProgress) {
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", Upper(digest));
  std::ofstream(folder / "PelornOCR_V1.0.3.3") << "an older download";
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_EQ(g_installerPath, g_appDataFolder + L"/PelornOCR_V1.0.3.3");
  EXPECT_FALSE(window->failed);
  EXPECT_TRUE(window->done);
  EXPECT_TRUE(window->minimiseMode);
  // The script prints one argument per line, so this checks for exactly two arguments, /S and
  // /V=U, in that order.
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "/S\n/V=U\n");
  EXPECT_EQ(ReadFileBytes(folder / "PelornOCR_V1.0.3.3"), installer);
  struct stat info {};
  ASSERT_EQ(stat((folder / "PelornOCR_V1.0.3.3").c_str(), &info), 0);
  // Only the owner may read, write or run the stored installer.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_GE(window->progress.size(), 2u);
  // Equal neighbours pass, so progress may repeat a value but must not fall. The next check makes
  // sure it did not simply start at 100.
  EXPECT_TRUE(std::is_sorted(window->progress.begin(), window->progress.end()));
  EXPECT_LT(window->progress.front(), 100);
  EXPECT_EQ(window->progress.back(), 100);
}

TEST_F(Install, TheClientRunsUntilTheVerifiedInstallerStarts) {
  installer = "#!/bin/sh\nif pgrep -x -r R,S,D,T PelornOCR >/dev/null; then echo running; else echo ended; fi > '" +
              (folder / "installer-ran").string() + "'\n";
  std::ofstream(folder / "expected", std::ios::binary) << installer;
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", FileMd5Hex(Utf8ToWide((folder / "expected").string())));
  StandInClient client(folder);
  client.Start();
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_TRUE(window->done);
  EXPECT_TRUE(client.Ended());
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "ended\n");
  EXPECT_EQ(client.Restarts(), 0u) << "a good update starts no client";
}

// Every failure before the installer runs leaves the client as it was, and says why.
TEST_F(Install, FailuresBeforeTheInstallerLeaveTheClientRunning) {
  // An empty md5 stands for the correct digest and "none" for an offer without one, as a case
  // could not otherwise ask for a truly empty digest.
  struct Case {
    const char* what;
    std::wstring file;
    std::wstring md5;
    InstallFailure why;
  };
  const Case cases[] = {
      {"unreachable", L"http://127.0.0.1:1/files/installer", L"", InstallFailure::Download},
      {"error page", L"/files/missing", L"", InstallFailure::Download},
      {"truncated", L"/files/truncated", L"", InstallFailure::Download},
      {"stalled", L"/files/stalled", L"", InstallFailure::Download},
      {"wrong digest", L"/files/installer", L"0123456789abcdef0123456789abcdef", InstallFailure::Digest},
      {"no digest", L"/files/installer", L"none", InstallFailure::Digest},
      {"folder cannot be written", L"/files/installer", L"", InstallFailure::Save},
  };
  StandInClient client(folder);
  client.Start();
  for (const Case& c : cases) {
    Offer(c.file, L"PelornOCR_V1.0.3.3", c.md5.empty() ? digest : c.md5 == L"none" ? L"" : c.md5);
    // Offer put the loopback server's address before the file; a full URL replaces that here.
    // Nothing is expected to listen on port 1, so the connection fails.
    if (c.file.starts_with(L"http")) g_updateInfo.download_url = c.file;
    // The Save case points the data folder at a directory that does not exist. The other cases set
    // it back to the real one.
    g_appDataFolder = Utf8ToWide((c.why == InstallFailure::Save ? folder / "missing" : folder).string());
    g_installTasks.clear();
    auto window = std::make_shared<RecordingReporter>();
    // Starts as true so that the false checked below shows the worker reset it.
    window->minimiseMode = true;
    InstallWorker(window);
    EXPECT_TRUE(window->failed) << c.what;
    EXPECT_EQ(window->why, c.why) << c.what;
    EXPECT_FALSE(window->done) << c.what;
    EXPECT_FALSE(window->minimiseMode) << c.what;
    EXPECT_FALSE(fs::exists(folder / "installer-ran")) << c.what;
    // Watches for 20 x 10 ms, because a kill might take effect only after the worker has returned.
    EXPECT_FALSE(client.Ended(20)) << c.what << ": the client was ended";
  }
  EXPECT_EQ(client.Restarts(), 0u);
}

// A failed installer: "升级失败!", and the client it ended is started again.
TEST_F(Install, AnInstallerThatFailsBringsTheClientBack) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The three ways to fail are a non-zero exit, a file the system cannot execute, and death by a
  // signal. Each has a matching digest, so the worker gets as far as running it.
  const Case cases[] = {
      {"exits with 1", "#!/bin/sh\nexit 1\n"},
      {"cannot be executed", std::string("not a program at all\n") + std::string(64, '\x01')},
      {"killed by a signal", "#!/bin/sh\nkill -9 $$\n"},
  };
  StandInClient client(folder);
  std::size_t restarts = 0;
  for (const Case& c : cases) {
    installer = c.bytes;
    std::ofstream(folder / "expected", std::ios::binary | std::ios::trunc) << installer;
    Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", FileMd5Hex(Utf8ToWide((folder / "expected").string())));
    g_installTasks.clear();
    client.Start();
    auto window = std::make_shared<RecordingReporter>();
    InstallWorker(window);
    EXPECT_TRUE(window->failed) << c.what;
    EXPECT_EQ(window->why, InstallFailure::Installer) << c.what;
    EXPECT_FALSE(window->done) << c.what;
    EXPECT_TRUE(client.Ended()) << c.what;
    // The log grows over the cases, so the expected count goes 1, 2, 3. A second restart within
    // one case would show as a count too high.
    EXPECT_EQ(client.Restarts(), ++restarts) << c.what << ": the client was not started again, once";
  }
}

// The file may stay on disk after a digest mismatch, but without an execute bit for anyone.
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

// With no digest to compare and nothing downloaded, the worker must still report failure and not
// take the missing check for success.
TEST_F(Install, FailedDownloadWithoutDigestIsAFailure) {
  Offer(L"/files/installer", L"PelornOCR_V1.0.3.3", L"");
  g_updateInfo.download_url = L"http://127.0.0.1:1/files/installer";
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_TRUE(window->failed);
  EXPECT_FALSE(window->done);
}

// The chunked reply has no length to work out a percentage from, so no progress is reported, while
// the digest check and the install go on as usual.
TEST_F(Install, UnsizedDownloadShowsNoProgressButInstalls) {
  Offer(L"/files/unsized", L"PelornOCR_V1.0.3.3", digest);
  auto window = std::make_shared<RecordingReporter>();
  InstallWorker(window);
  EXPECT_TRUE(window->progress.empty());
  EXPECT_TRUE(window->done);
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "/S\n/V=U\n");
}

// Calls FormInstallerPath alone, without a download. Only the part after the last slash is kept,
// so "../../evil" becomes "evil" and cannot leave the data folder. Where that part is empty or
// "..", as with "sub/", the name falls back to PelornOCR_V9.9.9.9.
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
    // The cleaned name is written back to the update information too, so later readers see the
    // same name as the path.
    EXPECT_EQ(g_updateInfo.new_soft, c.stored) << c.newSoft;
  }
}
