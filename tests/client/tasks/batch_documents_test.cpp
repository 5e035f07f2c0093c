// Batch jobs of scanned PDF documents through a real pelornocr-server, as the batch page queues
// them: one result for all pages in order, progress page by page, a searchable PDF beside or the
// text and the PDF from one recognition.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "client/app/app_globals.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/convert_task_mgr.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/scanned_pdf.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The end of each item and the pages it reported done, as the batch page sees them.
class Notices {
 public:
  void OnNotice(ConvertNotice& notice) {
    std::lock_guard<std::mutex> guard(m_lock);
    const ConvertStatus& status = *notice.status;
    if (notice.code == ConvertState::kRunning && status.pages > 0) m_pages[status.itemId].push_back(status.pagesDone);
    if (notice.code == ConvertState::kDone || notice.code == ConvertState::kFailed) {
      m_final[status.itemId] = {notice.code, status.resultPath};
      m_more[status.itemId] = status.moreResultPaths;
    }
    m_changed.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, 600s, [&] { return m_final.size() >= count; });
  }
  std::pair<ConvertState, std::wstring> Final(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_final[id];
  }
  std::vector<std::wstring> More(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_more[id];
  }
  std::vector<int> PagesDone(int id) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pages[id];
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<int, std::pair<ConvertState, std::wstring>> m_final;
  std::map<int, std::vector<int>> m_pages;
  std::map<int, std::vector<std::wstring>> m_more;
};

// The share in percent of the text file's words that the PDF's text layer holds.
std::size_t PercentInLayer(const fs::path& pdf, const fs::path& text) {
  std::multiset<std::string> layer;
  for (const std::string& word : WordsOf(ShellOutput("pdftotext '" + pdf.string() + "' -"))) layer.insert(word);
  const std::vector<std::string> recognised = WordsOf(ReadFileBytes(text));
  std::size_t held = 0;
  for (const std::string& word : recognised) {
    const auto found = layer.find(word);
    if (found == layer.end()) continue;
    layer.erase(found);
    ++held;
  }
  return recognised.empty() ? 0 : held * 100 / recognised.size();
}

TEST(BatchDocumentsTest, APdfRowGivesOneResultOfAllPagesAndASearchablePdf) {
  LocalServer server({}, {"--engine", "tesseract", "--recognition-timeout", "600"});
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  TempFolder folder("batch-documents");
  const ScannedPdf scanned = MakeScannedPdf(folder.path(), 3);
  HttpGlobalInit();
  const LocalCloudAccount& account = server.cloudAccount();
  OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password), Utf8ToWide(account.domainName),
            Utf8ToWide(account.region));
  ASSERT_FALSE(g_ocrClient.token().empty());
  g_dataFolder = Utf8ToWide((folder.path() / "data").string()) + L"/";
  g_formatType = 0;
  g_useCustomOutputFolder = false;
  Notices notices;
  GetConverCtrl().SetStatusHandler([&notices](ConvertNotice& n) { notices.OnNotice(n); });
  std::list<BatchFileItem> items;
  const fs::path both = folder.path() / "both";
  {
    ConvertTaskMgr manager;
    for (const BatchOutput output : {BatchOutput::kText, BatchOutput::kPdf, BatchOutput::kTextAndPdf}) {
      BatchFileItem& item = items.emplace_back();
      item.id = NextBatchItemId();
      item.fullPath = Utf8ToWide(scanned.pdf.string());
      item.fileName = Utf8ToWide(scanned.pdf.filename().string());
      item.resultKinds = ResultKindsOf(output);
      if (output == BatchOutput::kTextAndPdf) manager.AddTask(item, Utf8ToWide(both.string()) + L"/", {});
      else manager.AddTask(item);
    }
    ASSERT_TRUE(notices.WaitFor(3));
  }
  GetConverCtrl().SetStatusHandler(nullptr);
  HttpGlobalCleanup();

  const auto [textState, textPath] = notices.Final(items.front().id);
  ASSERT_EQ(textState, ConvertState::kDone);
  EXPECT_EQ(textPath, Utf8ToWide((folder.path() / "scanned.txt").string()));
  // The pages in order, a blank line between them, each holding its own words.
  std::string text = ReadFileBytes(folder.path() / "scanned.txt");
  std::vector<std::string> pageTexts;
  for (std::size_t gap; (gap = text.find("\r\n\r\n")) != std::string::npos; text.erase(0, gap + 4))
    pageTexts.push_back(text.substr(0, gap));
  pageTexts.push_back(text);
  ASSERT_EQ(pageTexts.size(), 3u);
  for (int page = 0; page < 3; ++page) {
    std::size_t found = 0;
    for (const std::string& word : scanned.pageWords[page]) found += pageTexts[page].find(word) != std::string::npos;
    EXPECT_GE(found * 10, scanned.pageWords[page].size() * 7) << "page " << page + 1;
  }
  const std::vector<int> pages = notices.PagesDone(items.front().id);
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));

  // The searchable PDF takes the name beside the document's own, which it never replaces.
  const auto [pdfState, pdfPath] = notices.Final(std::next(items.begin())->id);
  ASSERT_EQ(pdfState, ConvertState::kDone);
  EXPECT_EQ(pdfPath, Utf8ToWide((folder.path() / "scanned.pdf.pdf").string()));
  // Its text layer holds the words recognised.
  EXPECT_GE(PercentInLayer(WideToUtf8(pdfPath), folder.path() / "scanned.txt"), 98u);

  // Text and PDF: both files of the one recognition, under the same name in another folder.
  const auto [bothState, bothText] = notices.Final(items.back().id);
  ASSERT_EQ(bothState, ConvertState::kDone);
  EXPECT_EQ(bothText, Utf8ToWide((both / "scanned.txt").string()));
  EXPECT_EQ(notices.More(items.back().id), std::vector<std::wstring>{Utf8ToWide((both / "scanned.pdf").string())});
  EXPECT_EQ(ReadFileBytes(both / "scanned.txt"), ReadFileBytes(folder.path() / "scanned.txt"));
  EXPECT_GE(PercentInLayer(both / "scanned.pdf", both / "scanned.txt"), 98u);
}

}  // namespace
