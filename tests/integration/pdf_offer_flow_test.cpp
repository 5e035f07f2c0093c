// The PDF converter offer against the real software service: its installer is downloaded,
// verified and run; an installer that differs from the announced digest never runs.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "client/app/app_globals.h"
#include "client/companions/pdf_offer.h"
#include "kit/win/encoding.h"
#include "tests/integration/client_world.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ClientWorld);

// The main window's side of the offer.
class WaitingListener : public PdfOfferListener {
 public:
  void ShowOfferBusy() override { busy = true; }
  void OfferDone() override {
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_changed.notify_all();
  }
  bool WaitDone() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; });
  }

  bool busy = false;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_done = false;
};

// Writes text into the FIFO once the service opens it for reading; false after the deadline.
bool FeedFifo(const fs::path& fifo, const std::string& text, Clock::time_point deadline) {
  for (;;) {
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
      close(fd);
      return written;
    }
    if (errno != ENXIO || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until a file watched for IN_CLOSE_NOWRITE has been read and closed.
bool WaitReadAndClosed(int inotifyFd, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{inotifyFd, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(inotifyFd, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_CLOSE_NOWRITE) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

class PdfOfferFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = ClientWorld::Server().dataFolder() / "pdfconverter";
    productFile = folder / "product.json";
    serverInstaller = folder / "PelornPDFConverInst";
    product = ReadFileBytes(productFile);
    original = ReadFileBytes(serverInstaller);
    ASSERT_NE(product.find("PelornPDFConverInst"), std::string::npos);
    ASSERT_NE(original.find("#!/bin/sh"), std::string::npos);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove(productFile, ignored);
    WriteBytes(productFile, product);
    WriteBytes(serverInstaller, original);
    fs::remove(WideToAnsi(g_pdfInstallerPath), ignored);
    fs::remove(ArgumentsFile(), ignored);
  }
  // Where the sample installer records how it was run.
  static fs::path ArgumentsFile() { return WideToAnsi(g_pdfInstallerPath) + ".args"; }

  fs::path productFile;
  fs::path serverInstaller;
  std::string product;
  std::string original;
};

}  // namespace

TEST_F(PdfOfferFlow, InstallerIsDownloadedVerifiedAndRun) {
  auto listener = std::make_shared<WaitingListener>();
  ASSERT_EQ(OfferPdfConverter(listener), PdfOfferOutcome::kOfferStarted);
  EXPECT_TRUE(listener->busy);
  ASSERT_TRUE(listener->WaitDone());
  EXPECT_EQ(ReadFileBytes(WideToAnsi(g_pdfInstallerPath)), original);
  EXPECT_EQ(ModeOf(WideToAnsi(g_pdfInstallerPath)), 0700u);
  EXPECT_EQ(ReadFileBytes(ArgumentsFile()), "/S\n");
}

TEST_F(PdfOfferFlow, InstallerChangedAfterTheInformationNeverRuns) {
  // The service reads its product file at the information request and again at the download.
  // As a FIFO it holds each read until the test feeds it, so the installer is changed after the
  // service computed the announced digest and before it serves the download.
  fs::remove(productFile);
  ASSERT_EQ(mkfifo(productFile.c_str(), 0644), 0);
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, serverInstaller.c_str(), IN_CLOSE_NOWRITE), 0);
  const std::string changed = original + "# changed\n";
  auto gate = std::async(std::launch::async, [&] {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    if (!FeedFifo(productFile, product, deadline) || !WaitReadAndClosed(watch, deadline))
      return false;
    WriteBytes(serverInstaller, changed);
    return FeedFifo(productFile, product, deadline);
  });

  auto listener = std::make_shared<WaitingListener>();
  ASSERT_EQ(OfferPdfConverter(listener), PdfOfferOutcome::kOfferStarted);
  EXPECT_TRUE(listener->WaitDone());
  EXPECT_TRUE(gate.get());
  close(watch);
  EXPECT_EQ(ReadFileBytes(WideToAnsi(g_pdfInstallerPath)), changed);
  EXPECT_EQ(ModeOf(WideToAnsi(g_pdfInstallerPath)) & 0111, 0u);
  EXPECT_FALSE(fs::exists(ArgumentsFile()));
}
