/*
 * Checks how the client finds, downloads, verifies and starts its helper programs. Small shell
 * scripts play the programs and write their arguments to a record file, which shows whether and
 * how they ran. Tests built on Companions get a fresh folder that also holds the registry, and
 * PdfOffer adds a loopback HTTP server that gives the answer and the installer. A full offer goes
 * from the answer to the download, the digest check and the installer run, and ends by telling the
 * listener. Programs that are started without being waited for are polled for by their record
 * files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/app/app_globals.h"
#include "client/companions/companion_start.h"
#include "client/companions/file_md5.h"
#include "client/companions/pdf_converter.h"
#include "client/companions/pdf_offer.h"
#include "client/companions/run_installer.h"
#include "kit/win/registry.h"
#include "tests/client/account/loopback_http.h"
#include "tests/support/file_bytes.h"
#include "tests/support/settings_override.h"
#include "tests/support/silent_port.h"

namespace fs = std::filesystem;

namespace {

// A shell script that writes its arguments, one a line, to record.
std::string RecorderScript(const fs::path& record) {
  // The quoted "$@" keeps an argument with spaces whole, and printf repeats its format for each
  // argument. Without arguments printf still prints once, so the record then holds a single line
  // break.
  return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n";
}

void WriteExecutable(const fs::path& path, const std::string& content) {
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // it is made executable and run.
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, fs::perms::owner_all);
}

class Companions : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("companions_" + std::to_string(getpid()));
    // The process id keeps test programs running at the same time apart. Ids are used again, so a
    // folder left by an earlier run is cleared first.
    fs::remove_all(folder);
    fs::create_directories(folder / "registry");
    // Sends the registry functions to files in the test's folder. It has to be set before a test
    // writes or reads a key, and TearDown takes it away again.
    setenv("PELORN_REGISTRY_ROOT", (folder / "registry").c_str(), 1);
    // These globals keep their values from test to test, so each SetUp points them at the new
    // folder.
    g_pdfInstallerPath = (folder / "PelornPDFConverInst").wstring();
    g_statsPath = (folder / "PelornOCRStats").wstring();
  }
  void TearDown() override {
    unsetenv("PELORN_REGISTRY_ROOT");
    fs::remove_all(folder);
  }
  fs::path folder;
};

// The main window's side of an offer, recording what it was told.
class RecordingListener : public PdfOfferListener {
 public:
  void ShowOfferBusy() override {
    // The offer may report from a thread other than the one that waits, so the flags are set under
    // the lock.
    std::lock_guard lock(m_mutex);
    busy = true;
  }
  void OfferDone() override {
    std::lock_guard lock(m_mutex);
    done = true;
    m_changed.notify_all();
  }
  bool WaitDone() {
    std::unique_lock lock(m_mutex);
    // The predicate covers an offer that ended before the wait began as well as spurious wake-ups.
    // The 20 seconds turn an offer that never ends into a failed test and not a hang.
    return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return done; });
  }
  bool busy = false;
  bool done = false;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

}  // namespace

TEST_F(Companions, FileMd5HexOfFiles) {
  std::ofstream(folder / "empty");
  std::ofstream(folder / "abc") << "abc";
  // An empty file has a digest of its own, so the empty text is left to mean that nothing could be
  // hashed, as for a missing file or a folder.
  EXPECT_EQ(FileMd5Hex((folder / "empty").wstring()), L"d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(FileMd5Hex((folder / "abc").wstring()), L"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(FileMd5Hex((folder / "missing").wstring()), L"");
  EXPECT_EQ(FileMd5Hex(folder.wstring()), L"");
}

TEST(Digest, MatchesWithoutCaseButNeverEmpty) {
  EXPECT_TRUE(DigestMatches(L"900150983cd24fb0d6963f7d28e17f72", L"900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_FALSE(DigestMatches(L"900150983cd24fb0d6963f7d28e17f72", L"900150983cd24fb0d6963f7d28e17f73"));
  // Two empty digests are equal as text but must not match. Otherwise a file that could not be
  // hashed would pass against an answer that gives no digest.
  EXPECT_FALSE(DigestMatches(L"", L""));
  EXPECT_FALSE(DigestMatches(L"", L"d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_FALSE(DigestMatches(L"d41d8cd98f00b204e9800998ecf8427e", L""));
}

TEST_F(Companions, RunAndWaitPassesParametersWithoutAShell) {
  const fs::path record = folder / "record";
  WriteExecutable(folder / "installer", RecorderScript(record));
  // The double quotes join "/D=a b" into one argument and are dropped. A shell would have expanded
  // $HOME and split at the semicolon, but here both arrive as written.
  ASSERT_TRUE(RunAndWait((folder / "installer").wstring(), L"/S \"/D=a b\" $HOME;x"));
  EXPECT_EQ(ReadFileBytes(record), "/S\n/D=a b\n$HOME;x\n");
  ASSERT_TRUE(RunAndWait((folder / "installer").wstring(), L""));
  // Each run overwrites the record, so this is the second run's output: the lone line break
  // printed for no arguments.
  EXPECT_EQ(ReadFileBytes(record), "\n");
  EXPECT_FALSE(RunAndWait((folder / "installer").wstring(), L"\"unclosed"));
  EXPECT_FALSE(RunAndWait((folder / "missing").wstring(), L"/S"));
  std::ofstream(folder / "not-executable") << "#!/bin/sh\n";
  EXPECT_FALSE(RunAndWait((folder / "not-executable").wstring(), L""));
}

TEST_F(Companions, MakeExecutableGivesOnlyTheOwnerTheRight) {
  std::ofstream(folder / "file") << "x";
  ASSERT_TRUE(MakeExecutable((folder / "file").wstring()));
  struct stat info {};
  ASSERT_EQ(stat((folder / "file").c_str(), &info), 0);
  // The mask leaves just the permission bits. Exactly 0700 means that group and others have also
  // lost any right the umask had left them.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(MakeExecutable((folder / "missing").wstring()));
}

TEST_F(Companions, ConverterPathFromTheUninstallEntry) {
  EXPECT_EQ(UninstallKeyPath(L"PelornPDFConver"),
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PelornPDFConver");
  EXPECT_EQ(GetPdfConverterPath(), L"");
  const std::wstring key = UninstallKeyPath(L"PelornPDFConver");
  struct Case {
    std::wstring uninstallString;
    std::wstring path;
  };
  // The text after the last slash is replaced by the program's name. An opening quote therefore
  // stays in the result while the closing one goes, and a text without a slash gives no path. The
  // long cases pin the limit: 511 characters including the slash still work, 512 give nothing.
  const Case cases[] = {
      {L"/opt/pdf/uninstall", L"/opt/pdf/PelornPDFConver"},
      {L"\"/opt/pdf/uninstall\"", L"\"/opt/pdf/PelornPDFConver"},
      {L"uninstall", L""},
      {L"", L""},
      {L"/" + std::wstring(510, L'a'), L"/PelornPDFConver"},
      {L"/" + std::wstring(511, L'a'), L""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RegistrySetString(kClientRegistry, RegistryHive::kLocalMachine, key, L"UninstallString",
                                  c.uninstallString));
    EXPECT_EQ(GetPdfConverterPath(), c.path) << c.uninstallString.size();
  }
  // Only the machine hive counts.
  fs::remove(folder / "registry" / "machine.ini");
  // If the user's hive were read, this value would give /x/PelornPDFConver and not an empty path.
  ASSERT_TRUE(RegistrySetString(kClientRegistry, RegistryHive::kCurrentUser, key, L"UninstallString", L"/x/u"));
  EXPECT_EQ(GetPdfConverterPath(), L"");
}

TEST_F(Companions, InstalledConverterStartsAtOnce) {
  const fs::path converterFolder = folder / "pdf";
  fs::create_directories(converterFolder);
  WriteExecutable(converterFolder / "PelornPDFConver", RecorderScript(folder / "converter-ran"));
  WriteExecutable(folder / "PelornOCRStats", RecorderScript(folder / "stats-ran"));
  // The uninstall program is never created. Its path serves to lead to the folder where the
  // converter lies.
  ASSERT_TRUE(RegistrySetString(kClientRegistry, RegistryHive::kLocalMachine, UninstallKeyPath(L"PelornPDFConver"),
                                L"UninstallString", (converterFolder / "uninstall").wstring()));
  auto listener = std::make_shared<RecordingListener>();
  EXPECT_EQ(OfferPdfConverter(listener), PdfOfferOutcome::kStartedInstalled);
  // The converter is started without being waited for, so its record is polled for up to five
  // seconds, 500 times 10 milliseconds.
  for (int i = 0; i < 500 && !fs::exists(folder / "converter-ran"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(folder / "converter-ran"));
  EXPECT_FALSE(listener->busy);
  EXPECT_FALSE(fs::exists(folder / "stats-ran"));
}

TEST_F(Companions, CompanionStartsOnlyWhenItsProgramExists) {
  EXPECT_FALSE(StartCompanion((folder / "PelornOCRUpdate").wstring(), {}));
  WriteExecutable(folder / "PelornOCRUpdate", RecorderScript(folder / "updater-ran"));
  EXPECT_TRUE(StartCompanion((folder / "PelornOCRUpdate").wstring(), {kUpdaterMainMenuSwitch}));
  // Waits for content and not just for the file, because the shell creates the record before
  // printf has written to it.
  for (int i = 0; i < 500 && ReadFileBytes(folder / "updater-ran").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileBytes(folder / "updater-ran"), "-PLOCRMAINMENU\n");
}

class PdfOffer : public Companions {
 protected:
  void SetUp() override {
    // Has to come first, as it makes the folder that the lines below write into.
    Companions::SetUp();
    installer = RecorderScript(folder / "installer-ran");
    // The route contains the product version, so it must agree with g_productVersion as set below.
    server.server.Get("/api/v3/soft/ocr/ver/1.0.3.2/channel/10001",
                      [this](const httplib::Request&, httplib::Response& response) {
                        // The reply is read when a request arrives, so a test can set or change it
                        // after the server has started.
                        response.set_content(reply, "application/json");
                      });
    server.server.Get("/files/PelornPDFConverInst",
                      [this](const httplib::Request&, httplib::Response& response) {
                        response.set_content(installer, "application/octet-stream");
                      });
    ASSERT_TRUE(server.Start());
    g_productVersion = L"1.0.3.2";
    const std::wstring host = server.Url("");
    // The server's URL is plain ASCII, so copying it character by character into a narrow string
    // loses nothing.
    UseSettingsFile(folder / "PelornOCR.ini", "apiHost=" + std::string(host.begin(), host.end()) + "\n");
  }
  // Fills in the server's answer with the given digest. Without a URL the download points back at
  // this server's own installer route.
  void Offer(const std::string& md5, std::wstring url = {}) {
    if (url.empty()) url = server.Url("/files/PelornPDFConverInst");
    reply = R"({"code":"200","data":{"sp":"1.0","pdfname":"PDF","pdfparam":"/S /D=x",)"
            R"("pdfdlurl":")" + std::string(url.begin(), url.end()) + R"(","pdfmd5":")" + md5 +
            R"("}})";
  }

  std::string installer;
  std::string reply;
  LoopbackHttp server;
};

TEST_F(PdfOffer, VerifiedInstallerRunsWithItsParameters) {
  // MD5 of the installer script, given in upper case.
  std::ofstream(folder / "expected", std::ios::binary) << installer;
  std::wstring digest = FileMd5Hex((folder / "expected").wstring());
  std::string upper(digest.begin(), digest.end());
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  Offer(upper);
  WriteExecutable(folder / "PelornOCRStats", RecorderScript(folder / "stats-ran"));
  // An uninstall entry whose program file is gone counts as not installed.
  ASSERT_TRUE(RegistrySetString(kClientRegistry, RegistryHive::kLocalMachine, UninstallKeyPath(L"PelornPDFConver"),
                                L"UninstallString", (folder / "removed" / "uninstall").wstring()));
  auto listener = std::make_shared<RecordingListener>();
  ASSERT_EQ(OfferPdfConverter(listener), PdfOfferOutcome::kOfferStarted);
  // Checked as soon as the call returns, so the busy state must be shown before the rest of the
  // offer goes on.
  EXPECT_TRUE(listener->busy);
  ASSERT_TRUE(listener->WaitDone());
  // Read without polling: the offer reports its end after the installer has finished. The
  // statistics program below is started without a wait and does need polling.
  EXPECT_EQ(ReadFileBytes(folder / "installer-ran"), "/S\n/D=x\n");
  for (int i = 0; i < 500 && !fs::exists(folder / "stats-ran"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileBytes(folder / "stats-ran"), "-PLOCRPDFDL\n");
}

TEST_F(PdfOffer, MismatchingInstallerNeverRuns) {
  Offer("0123456789abcdef0123456789abcdef");
  RecordingListener listener;
  // Runs the whole offer on this thread, so the listener can live on the stack and its result is
  // ready on return.
  RunPdfOffer(listener);
  EXPECT_TRUE(listener.done);
  // The download itself succeeds and stays on disk; what the wrong digest prevents is the run.
  EXPECT_TRUE(fs::exists(g_pdfInstallerPath));
  EXPECT_FALSE(fs::exists(folder / "installer-ran"));
}

TEST_F(PdfOffer, MissingDigestOrRejectedAnswerRunsNothingAndEndsTheOffer) {
  Offer("");
  RecordingListener withoutDigest;
  RunPdfOffer(withoutDigest);
  EXPECT_TRUE(withoutDigest.done);
  EXPECT_FALSE(fs::exists(folder / "installer-ran"));

  reply = R"({"code":200,"data":{"sp":"1.0"}})";
  // Clears what the first offer may have downloaded, so that the last check shows that the
  // rejected answer led to no download.
  fs::remove(g_pdfInstallerPath);
  RecordingListener rejected;
  RunPdfOffer(rejected);
  EXPECT_TRUE(rejected.done);
  EXPECT_FALSE(fs::exists(g_pdfInstallerPath));
}

TEST_F(PdfOffer, StalledInstallerDownloadGivesUpAndTheButtonComesBack) {
  SilentPort stalled;
  // The digest plays no part here, because no complete file arrives to be compared with it.
  Offer("0123456789abcdef0123456789abcdef", L"http://127.0.0.1:" + std::to_wstring(stalled.port) + L"/installer");
  auto listener = std::make_shared<RecordingListener>();
  ASSERT_EQ(OfferPdfConverter(listener), PdfOfferOutcome::kOfferStarted);
  // The download's stall time-out has to be shorter than the 20 seconds that WaitDone allows.
  EXPECT_TRUE(listener->WaitDone()) << "the offer ends with the download's stall time-out";
  EXPECT_FALSE(fs::exists(folder / "installer-ran"));
}
