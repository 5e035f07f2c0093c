// pelornocr with PDF documents and the JSON and searchable PDF results, against a real server.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/scanned_pdf.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The single quotes make the shell take spaces, dollar signs and backslashes as they stand. The
// text must hold no single quote itself, which would end the quoting early.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The share of words (in any order) that the recognised text holds.
double Share(const std::vector<std::string>& words, const std::string& text) {
  // With no words to look for the share is 0 and not a division by zero, so a page without
  // expected words fails a lower bound instead of passing it.
  if (words.empty()) return 0;
  // A multiset keeps repeated words apart, so a word that occurs twice in the text can be found
  // twice.
  std::multiset<std::string> held;
  for (const std::string& word : WordsOf(text)) held.insert(word);
  std::size_t found = 0;
  for (const std::string& word : words) {
    const auto at = held.find(word);
    if (at == held.end()) continue;
    // A held word is used up by its match: looking for "a", "a", "b" in the text "a b" finds 2 of
    // 3, a share of about 0.67 and not 1.
    held.erase(at);
    ++found;
  }
  return static_cast<double>(found) / words.size();
}

// Splits a text result at the blank lines between its pages. The copy passed in is consumed on the
// way; n separators give n + 1 pages, so an empty text is one empty page.
std::vector<std::string> Pages(std::string text) {
  std::vector<std::string> pages;
  // For "A\r\n\r\nB" the gap is at 1: "A" is kept, the first 1 + 4 characters are erased and "B"
  // stays for the push after the loop.
  for (std::size_t gap; (gap = text.find("\r\n\r\n")) != std::string::npos; text.erase(0, gap + 4))
    pages.push_back(text.substr(0, gap));
  pages.push_back(text);
  return pages;
}

// What one run left behind. An exit code of -1 means that the program did not end by itself, for
// example because a signal stopped it.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The server and the scanned document are made once for the suite and shared, while every test
// gets a work folder of its own with a copy of the document, so results and names given in one
// test cannot change the next.
class CliDocumentsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Tesseract: its engines on every core keep a page well within the client's wait.
    server_ = new LocalServer({}, {"--engine", "tesseract", "--recognition-timeout", "600"});
    fixtures_ = new TempFolder("pelornocr-documents");
    // The three page document is made inside the fixtures folder, so that folder has to exist
    // first and to stay until the last test has copied from it.
    scanned_ = new ScannedPdf(MakeScannedPdf(fixtures_->path(), 3));
  }
  static void TearDownTestSuite() {
    // Goes in the reverse order of the set-up, the document before the folder that holds its
    // files.
    delete scanned_;
    delete fixtures_;
    delete server_;
  }

  void SetUp() override {
    work_ = std::make_unique<TempFolder>("pelornocr-documents-run");
    fs::copy_file(scanned_->pdf, Work("scanned.pdf"));
  }

  // Runs "pelornocr recognize" with the server's credentials and waits for its end. The args go
  // into the command unquoted, so the shell splits them into words and a name with special
  // characters needs its own quotes.
  CliRun Run(const std::string& args) const {
    const fs::path out = Work("stdout"), err = Work("stderr");
    std::ostringstream command;
    // The change of folder lets args name files relative to the work folder, which is also how the
    // result lines print them. XDG_DATA_HOME lies in the work folder too, which keeps the user's
    // own data folder out of the test.
    command << "cd " << Quoted(work_->path().string()) << " && PELORN_SETTINGS="
            << Quoted(server_->settingsFile().string()) << " XDG_DATA_HOME=" << Quoted(Work("xdg").string())
            << " LC_ALL=C.UTF-8 " << Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") << " recognize --credentials "
            << Quoted((server_->dataFolder() / "cloud-account.json").string()) << " " << args << " >"
            << Quoted(out.string()) << " 2>" << Quoted(err.string()) << " </dev/null";
    const int status = std::system(command.str().c_str());
    // The status of std::system is a wait status and not the exit code, so it has to be unpacked.
    // Both output files are complete here, since the shell has ended.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
  }
  fs::path Work(const std::string& name) const { return work_->path() / name; }

  // Static, because GoogleTest makes a new fixture object for every test and these have to outlive
  // them all.
  static LocalServer* server_;
  static TempFolder* fixtures_;
  static ScannedPdf* scanned_;
  std::unique_ptr<TempFolder> work_;
};

LocalServer* CliDocumentsTest::server_ = nullptr;
TempFolder* CliDocumentsTest::fixtures_ = nullptr;
ScannedPdf* CliDocumentsTest::scanned_ = nullptr;

TEST_F(CliDocumentsTest, ScannedPdfGivesEveryPageInOrder) {
  const CliRun run = Run("scanned.pdf");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "scanned.pdf\tdone\tscanned.txt\n");
  const std::vector<std::string> pages = Pages(ReadFileBytes(Work("scanned.txt")));
  // Has to stop the test on failure: the loops below use the page number as an index into the
  // words of the three scanned pages.
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    for (std::size_t other = 0; other < pages.size(); ++other) {
      // Compares every page of the result with the words of every scanned page, nine shares in
      // all. The bound of 0.8 leaves room for misread words, and 0.2 for words that the pages
      // share; swapped or merged pages break one of the two.
      const double share = Share(scanned_->pageWords[other], pages[page]);
      if (page == other) EXPECT_GE(share, 0.8) << "page " << page + 1;
      else EXPECT_LE(share, 0.2) << "page " << page + 1 << " holds words of page " << other + 1;
    }
  }
}

TEST_F(CliDocumentsTest, JsonHoldsEachPageWithItsLinesBoxesAndConfidence) {
  const CliRun run = Run("--format json scanned.pdf");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "scanned.pdf\tdone\tscanned.json\n");
  Json::Value root;
  std::istringstream source(ReadFileBytes(Work("scanned.json")));
  // Without a parsed root the checks below would only read null values, so a failure ends the test
  // here.
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), source, &root, nullptr));
  EXPECT_EQ(root["file"].asString(), "scanned.pdf");
  EXPECT_TRUE(root["pdf"].asBool());
  ASSERT_EQ(root["pages"].size(), 3u);
  std::string joined;
  for (Json::ArrayIndex i = 0; i < root["pages"].size(); ++i) {
    const Json::Value& page = root["pages"][i];
    // Pages are numbered from 1 in the JSON, while the array counts from 0.
    EXPECT_EQ(page["page"].asInt(), static_cast<int>(i) + 1);
    // Rendered at 300 pixels per inch, twice the scan's resolution.
    std::istringstream scanSize(ShellOutput("identify -format '%w %h' " + Quoted(scanned_->pages[i].string())));
    int scanWidth = 0, scanHeight = 0;
    scanSize >> scanWidth >> scanHeight;
    // Two pixels either way allow for rounding: a scan 1000 pixels wide may give a page of 1998 to
    // 2002.
    EXPECT_NEAR(page["width"].asInt(), 2 * scanWidth, 2);
    EXPECT_NEAR(page["height"].asInt(), 2 * scanHeight, 2);
    // Makes sure that the loop over the lines has something to check; with an empty list its
    // expectations would pass unseen.
    ASSERT_GT(page["lines"].size(), 20u);
    std::string pageText;
    for (const Json::Value& line : page["lines"]) {
      ASSERT_EQ(line["box"].size(), 4u);
      // Corners are pairs of x and y in pixels of the rendered page, so the page's own width and
      // height bound them.
      for (const Json::Value& corner : line["box"]) {
        EXPECT_GE(corner[0].asDouble(), 0);
        EXPECT_LE(corner[0].asDouble(), page["width"].asDouble());
        EXPECT_GE(corner[1].asDouble(), 0);
        EXPECT_LE(corner[1].asDouble(), page["height"].asDouble());
      }
      // Corner 0 lies to the left of and above corner 2, its opposite, which rules out empty and
      // flipped boxes.
      EXPECT_LT(line["box"][0][0].asDouble(), line["box"][2][0].asDouble());
      EXPECT_LT(line["box"][0][1].asDouble(), line["box"][2][1].asDouble());
      EXPECT_GE(line["confidence"].asDouble(), 0);
      EXPECT_LE(line["confidence"].asDouble(), 1);
      pageText += (pageText.empty() ? "" : "\n") + line["text"].asString();
    }
    EXPECT_GE(Share(scanned_->pageWords[i], pageText), 0.8) << "page " << i + 1;
    // Lines are joined by one line feed and pages by two: pages "a\nb" and "c" give "a\nb\n\nc".
    // The document's text must equal this exactly, without the carriage returns of the text files.
    joined += (i ? "\n\n" : "") + pageText;
  }
  EXPECT_EQ(root["text"].asString(), joined);
}

TEST_F(CliDocumentsTest, SearchablePdfFindsTheRecognisedTextOnItsPages) {
  // The input keeps its name: the result gives way.
  const std::string original = ReadFileBytes(Work("scanned.pdf"));
  const CliRun run = Run("--format pdf scanned.pdf");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Swapping the extension would give the input's own name, so the result takes the full input
  // name with the new extension added.
  EXPECT_EQ(run.out, "scanned.pdf\tdone, renamed\tscanned.pdf.pdf\n");
  EXPECT_EQ(ReadFileBytes(Work("scanned.pdf")), original);
  // A second run, into a folder of its own, gives the recognised lines that the text layer is
  // compared with.
  ASSERT_EQ(Run("--format json --out json scanned.pdf").exitCode, 0);
  Json::Value root;
  std::istringstream source(ReadFileBytes(Work("json/scanned.json")));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), source, &root, nullptr));
  const std::string pdf = Quoted(Work("scanned.pdf.pdf").string());
  EXPECT_NE(ShellOutput("pdfinfo " + pdf).find("Pages:           3\n"), std::string::npos);
  for (int page = 1; page <= 3; ++page) {
    const std::string number = std::to_string(page);
    // The same first and last number limits pdftotext to one page, so text that landed on the
    // wrong page is noticed; the dash sends it to standard output.
    const std::string found = ShellOutput("pdftotext -f " + number + " -l " + number + " " + pdf + " -");
    std::string recognised;
    for (const Json::Value& line : root["pages"][page - 1]["lines"]) recognised += line["text"].asString() + "\n";
    // Checked both ways: the first share falls when the layer lacks recognised words, the second
    // when it holds extra ones. The bound is stricter than 0.8 because recognition is compared
    // with recognition here and not with the scan's true words.
    EXPECT_GE(Share(WordsOf(recognised), found), 0.98) << "page " << page;
    EXPECT_GE(Share(WordsOf(found), recognised), 0.98) << "page " << page;
  }
  // Each page is one picture the size of the rendered page, covering it.
  const std::string images = ShellOutput("pdfimages -list " + pdf);
  // pdfimages prints two heading lines and then one for each image, so three pages with one
  // picture each make five lines.
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2 + 3) << images;
}

TEST_F(CliDocumentsTest, TextAndPdfFromOneRecognitionEachNameGivingWayOnItsOwn) {
  fs::copy_file(scanned_->pages[0], Work("page.jpg"));
  // Each input has one line with its results in the order of the formats. The status says
  // "renamed" as soon as one of them had to take another name.
  const CliRun run = Run("--format txt,pdf scanned.pdf page.jpg");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // Only the PDF of the document gives way to the document itself.
  EXPECT_EQ(run.out,
            "scanned.pdf\tdone, renamed\tscanned.txt\tscanned.pdf.pdf\n"
            "page.jpg\tdone\tpage.txt\tpage.pdf\n");
  // Pairs each text result with the PDF of the same input, whose text layer has to hold the same
  // words in both directions.
  for (const auto& [text, pdf] : {std::pair{"scanned.txt", "scanned.pdf.pdf"}, std::pair{"page.txt", "page.pdf"}}) {
    SCOPED_TRACE(pdf);
    const std::string recognised = ReadFileBytes(Work(text));
    const std::string layer = ShellOutput("pdftotext " + Quoted(Work(pdf).string()) + " -");
    EXPECT_GE(Share(WordsOf(recognised), layer), 0.98);
    EXPECT_GE(Share(WordsOf(layer), recognised), 0.98);
  }
}

TEST_F(CliDocumentsTest, SearchablePdfOfAJpegEmbedsThePictureItself) {
  // The second page is taken here, so its words are at index 1 in the last check too.
  fs::copy_file(scanned_->pages[1], Work("page.jpg"));
  const CliRun run = Run("--format pdf page.jpg");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "page.jpg\tdone\tpage.pdf\n");
  // With -all pdfimages writes a JPEG out as it is stored, and the last argument is only a prefix,
  // which makes the first image embedded-000.jpg.
  ShellOutput("pdfimages -all " + Quoted(Work("page.pdf").string()) + " " + Quoted(Work("embedded").string()));
  // Equal bytes show that the picture went into the PDF without being decoded and compressed
  // again.
  EXPECT_EQ(ReadFileBytes(Work("embedded-000.jpg")), ReadFileBytes(Work("page.jpg")));
  EXPECT_GE(Share(scanned_->pageWords[1], ShellOutput("pdftotext " + Quoted(Work("page.pdf").string()) + " -")), 0.8);
}

TEST_F(CliDocumentsTest, EncryptedDamagedAndLongDocumentsFailWithTheirReasons) {
  // The first password is the user's, needed to open the document, and the second the owner's.
  ShellOutput("qpdf --encrypt secret owner 256 -- " + Quoted(Work("scanned.pdf").string()) + " " +
              Quoted(Work("locked.pdf").string()));
  // The first 400 bytes keep the PDF header, so the file still starts as a PDF, but the table of
  // its objects at the end is gone.
  std::string head = ReadFileBytes(Work("scanned.pdf")).substr(0, 400);
  std::ofstream(Work("damaged.pdf"), std::ios::binary) << head << "\nthe rest of the file was lost";
  // A header and an end marker with no object between them, so there is no page to read.
  std::ofstream(Work("empty.pdf"), std::ios::binary) << "%PDF-1.7\n%%EOF\n";
  // The limit of 2 is passed by the three pages of scanned.pdf; the other inputs fail for reasons
  // of their own. A failed input does not stop the ones after it.
  const CliRun run = Run("--page-limit 2 locked.pdf damaged.pdf empty.pdf scanned.pdf");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out,
            "locked.pdf\tfailed: encrypted PDF (needs a password)\t-\n"
            "damaged.pdf\tfailed: damaged\t-\n"
            "empty.pdf\tfailed: damaged\t-\n"
            "scanned.pdf\tfailed: more pages than the page limit\t-\n");
  for (const char* result : {"locked.txt", "damaged.txt", "empty.txt", "scanned.txt"})
    EXPECT_FALSE(fs::exists(Work(result))) << result;
}

TEST_F(CliDocumentsTest, UnknownFormatsLanguagesAndLimitsAreUsageErrors) {
  // In "--format scanned.pdf" the file name stands where the format belongs. "txt,json" is refused
  // as a pair, although either format is accepted by itself.
  for (const std::string args : {"--format docx scanned.pdf", "--format scanned.pdf", "--format txt,json scanned.pdf", "--language xx scanned.pdf",
                                 "--language zh-CN scanned.pdf", "--page-limit 0 scanned.pdf",
                                 "--page-limit lots scanned.pdf"}) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    // A usage error is a single line on standard error with exit code 2, apart from the 1 of a run
    // whose inputs failed.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
  }
}

}  // namespace
