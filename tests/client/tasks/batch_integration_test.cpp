// Batch jobs through a real pelornocr-server: result files in both layouts, pictures without
// text, output folders fixed at queuing, result files that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "client/app/app_globals.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/convert_task_mgr.h"
#include "kit/image/decoder_messages.h"
#include "kit/win/encoding.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Final states and running progress of the items, as the batch page would see them.
class Outcomes {
 public:
  // The lock covers both maps, since notices may come from another thread than the test's. The
  // final map is keyed by item id, so a repeated ending of one item counts once.
  void OnNotice(ConvertNotice& notice) {
    std::lock_guard<std::mutex> guard(m_lock);
    const int id = notice.status->itemId;
    if (notice.code == ConvertState::kRunning) m_progress[id].push_back(notice.status->progress);
    if (notice.code == ConvertState::kDone || notice.code == ConvertState::kFailed) m_final[id] = notice.code;
    m_changed.notify_all();
  }
  // Counts the items that ended, whether done or failed. The condition is also checked before
  // sleeping, so endings that came earlier are not missed; after 120 seconds without enough of
  // them the answer is false.
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, 120s, [&] { return m_final.size() >= count; });
  }
  ConvertState Final(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Looked up with count first, as operator[] would add an entry for an item that has not ended,
    // and WaitFor goes by the size of this map.
    return m_final.count(id) ? m_final[id] : ConvertState::kNotStarted;
  }
  std::vector<int> Progress(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_progress[id];
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, ConvertState> m_final;
  std::map<int, std::vector<int>> m_progress;
};

class BatchIntegrationTest : public ::testing::Test {
 protected:
  // One server, one HTTP setup and one sign-in serve the whole suite; SetUp checks before each
  // test that the sign-in gave a token.
  static void SetUpTestSuite() {
    server_ = new LocalServer();
    setenv("PELORN_SETTINGS", server_->settingsFile().c_str(), 1);
    HttpGlobalInit();
    const LocalCloudAccount& account = server_->cloudAccount();
    OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password),
              Utf8ToWide(account.domainName), Utf8ToWide(account.region));
  }
  static void TearDownTestSuite() {
    HttpGlobalCleanup();
    delete server_;
  }
  // The layout and the custom folder switch are globals that tests change, so both are set back
  // here; otherwise one test's choice would carry over into the next.
  void SetUp() override {
    ASSERT_FALSE(g_ocrClient.token().empty());
    folder_ = std::make_unique<TempFolder>("batch-jobs");
    g_dataFolder = Utf8ToWide((folder_->path() / "data").string()) + L"/";
    g_formatType = 0;
    g_useCustomOutputFolder = false;
    GetConverCtrl().SetStatusHandler([this](ConvertNotice& n) { outcomes_.OnNotice(n); });
  }
  // The handler captures this fixture, so it must be taken off before the fixture is destroyed.
  void TearDown() override { GetConverCtrl().SetStatusHandler(nullptr); }

  fs::path TextPicture(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path path = folder_->path() / name;
    // EXPECT rather than ASSERT, as a fatal assertion returns without a value and does not compile
    // in a function that returns one.
    EXPECT_TRUE(RenderTextPicture(path, lines, {.minWidth = 200, .minHeight = 120}));
    return path;
  }
  // Items live in a std::list, so the reference handed out stays valid while more are queued. The
  // id is set before AddTask, since outcomes are looked up by it.
  BatchFileItem& Queue(ConvertTaskMgr& mgr, const fs::path& picture) {
    BatchFileItem& item = items_.emplace_back();
    item.id = NextBatchItemId();
    item.fullPath = Utf8ToWide(picture.string());
    item.fileName = Utf8ToWide(picture.filename().string());
    mgr.AddTask(item);
    return item;
  }

  static LocalServer* server_;
  std::unique_ptr<TempFolder> folder_;
  std::list<BatchFileItem> items_;
  Outcomes outcomes_;
};

LocalServer* BatchIntegrationTest::server_ = nullptr;

const std::vector<std::string> kLines = {"Hello World", "Quick brown fox", "Seven lazy dogs"};

TEST_F(BatchIntegrationTest, WritesResultFilesInBothLayouts) {
  const fs::path lines = TextPicture("lines.png", kLines);
  const fs::path run = TextPicture("run.old.png", kLines);
  const fs::path blank = TextPicture("blank.png", {});
  ConvertTaskMgr mgr;
  BatchFileItem& linesItem = Queue(mgr, lines);
  // Changed between two jobs: lines.png was queued under 0 and must keep its line breaks, while
  // run.old.png, queued under 1, must come out joined by spaces. So the layout has to be taken at
  // queuing, not when the job runs.
  g_formatType = 1;
  BatchFileItem& runItem = Queue(mgr, run);
  BatchFileItem& blankItem = Queue(mgr, blank);
  ASSERT_TRUE(outcomes_.WaitFor(3));

  EXPECT_EQ(outcomes_.Final(linesItem.id), ConvertState::kDone);
  EXPECT_EQ(ReadFileBytes(folder_->path() / "lines.txt"),
            "Hello World\r\nQuick brown fox\r\nSeven lazy dogs");
  EXPECT_EQ(outcomes_.Final(runItem.id), ConvertState::kDone);
  // Just the last extension gives way to .txt, so the inner ".old" stays.
  EXPECT_EQ(ReadFileBytes(folder_->path() / "run.old.txt"), "Hello World Quick brown fox Seven lazy dogs");
  EXPECT_EQ(outcomes_.Final(blankItem.id), ConvertState::kFailed);
  EXPECT_FALSE(fs::exists(folder_->path() / "blank.txt"));

  // A fast recognition may end before the first progress tick, so only the order is certain.
  const std::vector<int> progress = outcomes_.Progress(linesItem.id);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The last notice may come while the manager still counts the job as pending, so this waits up
  // to 200 times 50 ms, ten seconds. The check after it needs the folder to exist, as is_empty
  // throws for a missing one.
  for (auto i = 0u; i < 200 && mgr.PendingCount() > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::is_empty(folder_->path() / "data" / "batch"));
}

TEST_F(BatchIntegrationTest, OutputFolderIsFixedWhenQueuedAndUnwritableResultsFail) {
  const fs::path picture = TextPicture("hello.png", {"Hello World"});
  const fs::path first = folder_->path() / "first";
  const fs::path second = folder_->path() / "second";
  fs::create_directory(first);
  fs::create_directory(second);
  ConvertTaskMgr mgr;
  g_useCustomOutputFolder = true;
  g_customOutputFolder = Utf8ToWide(first.string()) + L"/";
  BatchFileItem& early = Queue(mgr, picture);
  g_customOutputFolder = Utf8ToWide(second.string()) + L"/";
  // The copy has a name of its own, so that a hello.txt in the second folder would show the early
  // job following the later setting.
  const fs::path copy = folder_->path() / "again.png";
  fs::copy_file(picture, copy);
  BatchFileItem& late = Queue(mgr, copy);
  // A missing folder is made; one that cannot be, since a file has its name, fails the job.
  g_customOutputFolder = Utf8ToWide((folder_->path() / "made" / "deep").string()) + L"/";
  BatchFileItem& made = Queue(mgr, picture);
  // The temporary stream closes at the end of the statement, so a plain file already stands where
  // a folder is needed when the job is queued.
  std::ofstream(folder_->path() / "file") << "in the way";
  g_customOutputFolder = Utf8ToWide((folder_->path() / "file" / "results").string()) + L"/";
  BatchFileItem& lost = Queue(mgr, picture);
  ASSERT_TRUE(outcomes_.WaitFor(4));

  EXPECT_EQ(outcomes_.Final(early.id), ConvertState::kDone);
  EXPECT_EQ(ReadFileBytes(first / "hello.txt"), "Hello World");
  EXPECT_EQ(outcomes_.Final(late.id), ConvertState::kDone);
  EXPECT_TRUE(fs::exists(second / "again.txt"));
  EXPECT_FALSE(fs::exists(second / "hello.txt"));
  EXPECT_EQ(outcomes_.Final(made.id), ConvertState::kDone);
  EXPECT_EQ(ReadFileBytes(folder_->path() / "made" / "deep" / "hello.txt"), "Hello World");
  EXPECT_EQ(outcomes_.Final(lost.id), ConvertState::kFailed);
}

// Nothing on the console for a batch: no line per request (no debug switch here), and no TIFF
// decoder line for a camera's EXIF tags it does not know.
TEST_F(BatchIntegrationTest, ABatchKeepsTheConsoleQuiet) {
  const fs::path tiff = folder_->path() / "exif.tif";
  ASSERT_EQ(std::system(("convert -size 240x80 xc:white -pointsize 32 -draw \"text 10,50 'Tagged'\" " + tiff.string())
                            .c_str()),
            0);
  SilenceDecoderMessages();
  ConvertTaskMgr mgr;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  BatchFileItem& item = Queue(mgr, tiff);
  // Kept and asserted after both captures have ended, since an ASSERT returning from here would
  // leave stdout and stderr redirected for later tests.
  const bool ended = outcomes_.WaitFor(1);
  // Flushes the open C output streams, so that text still buffered lands in the capture.
  std::fflush(nullptr);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ended);
  EXPECT_EQ(outcomes_.Final(item.id), ConvertState::kDone);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

}  // namespace
