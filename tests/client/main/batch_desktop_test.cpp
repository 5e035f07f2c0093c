// The real PelornOCR program on its own X display (Xvfb with a window manager), signed in from a
// saved sign-in of the server's demo account, driven with xdotool: ten pictures chosen in the GTK
// chooser on the batch page, started, and recognised one after another with their progress shown.
// Screenshots of the list while it runs and when it is done stay in the build folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/ui/types.h"
#include "tests/client/main/desktop_world.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/screen_shot.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"
#include "tests/support/screen_settle.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {


// The main window's client points the test uses: the batch option, the page's big add button,
// the start button, and the list's first row and its state column.
constexpr POINT kBatchOption{406, 50}, kSelectPictures{551, 393}, kAddFiles{76, 121}, kStart{1007, 672},
    kSearchablePdf{557, 122}, kTextAndPdf{686, 122};
constexpr int kFirstRowTop = 188, kRowHeight = 40, kStateLeft = 731, kStateRight = 901;
constexpr char kMainTitle[] = "^PelornOCR文字识别$", kChooserTitle[] = "选择文件";

bool ProgressBlue(std::uint32_t p) { return p == 0x4399FD; }
bool DoneGreen(std::uint32_t p) { return p == 0x2FB67C; }
bool GreyText(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0xC0 && ((p >> 16) & 0xFF) == (p & 0xFF); }

class BatchDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_program = SpawnProgram({g_program.string()});
    ASSERT_TRUE(Eventually([] { return !VisibleWindowId(kMainTitle).empty(); }, 20s));
    ScreenSettles();
    const WindowGeometry geometry = GetWindowGeometry(VisibleWindowId(kMainTitle));
    s_origin = {geometry.x, geometry.y};
  }
  static void TearDownTestSuite() {
    if (s_program > 0) StopProgram(s_program);
  }

  static void At(POINT p, const std::string& action) {
    RunCommand("xdotool mousemove " + std::to_string(s_origin.x + p.x) + " " + std::to_string(s_origin.y + p.y) +
               " " + action);
    ScreenSettles();
  }
  // The state column of a row, on the screen.
  static RECT StateCell(int row) {
    const int top = s_origin.y + kFirstRowTop + row * kRowHeight;
    return {s_origin.x + kStateLeft, top, s_origin.x + kStateRight, top + kRowHeight};
  }
  static std::string Shot(const std::string& name) { return PELORN_SCREENSHOT_DIR "/" + name; }

  static inline pid_t s_program = -1;
  static inline POINT s_origin;
};

TEST_F(BatchDesktop, TenPicturesChosenStartedAndRecognisedWithProgress) {
  const fs::path folder = g_home->path() / "pictures";
  for (int i = 0; i < 10; ++i) {
    std::vector<std::string> lines;
    for (int line = 1; line <= 16; ++line) lines.push_back("Picture " + std::to_string(i + 1) + " line " + std::to_string(line));
    ASSERT_TRUE(RenderTextPicture(folder / ("picture-" + std::to_string(i) + ".png"), lines));
  }

  At(kBatchOption, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser(kChooserTitle, folder.string()));
  ScreenSettles();
  ScreenShot(Shot("batch-desktop-1-chooser.png"));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId(kChooserTitle).empty(); }, 10s));
  ScreenSettles();

  // Ten rows, each not started yet.
  {
    ScreenShot added(Shot("batch-desktop-2-added.png"));
    for (int row = 0; row < 10; ++row) EXPECT_GT(added.Count(StateCell(row), GreyText), 20) << "row " << row;
    EXPECT_EQ(added.Count(StateCell(10), GreyText), 0) << "no eleventh row";
  }

  // While the batch runs, a row shows its progress bar: the service holds the recognitions until
  // it has been seen, however fast this machine reads.
  ASSERT_EQ(kill(g_home->server().pid(), SIGSTOP), 0);
  At(kStart, "click 1");
  bool progressSeen = false;
  EXPECT_TRUE(Eventually(
      [&] {
        ScreenShot running(Shot("batch-desktop-3-running.png"));
        for (int row = 0; row < 10; ++row) progressSeen = progressSeen || running.Count(StateCell(row), ProgressBlue) > 20;
        return progressSeen;
      },
      20s));
  ASSERT_EQ(kill(g_home->server().pid(), SIGCONT), 0);

  for (int i = 0; i < 10; ++i) {
    const fs::path result = folder / ("picture-" + std::to_string(i) + ".txt");
    ASSERT_TRUE(Eventually([&] { return fs::exists(result) && fs::file_size(result) > 0; }, 120s)) << result;
    const std::string text = ReadFileBytes(result);
    EXPECT_TRUE(text.starts_with("Picture " + std::to_string(i + 1) + " line 1") && text.find("line 16") != std::string::npos) << text;
  }
  ASSERT_TRUE(Eventually(
      [] {
        ScreenShot done(Shot("batch-desktop-4-done.png"));
        for (int row = 0; row < 10; ++row)
          if (done.Count(StateCell(row), DoneGreen) < 50) return false;
        return true;
      },
      10s));
}

// Two additions from two folders, one picture beside a text file of the user's own and one without
// any text: each result lands beside its picture, the user's file stays, and the row that failed
// says why.
TEST_F(BatchDesktop, TwoFoldersAndTheUsersOwnFileThroughTheChoosers) {
  StopProgram(s_program);
  SetUpTestSuite();
  const fs::path a = g_home->path() / "folder-a", b = g_home->path() / "folder-b";
  fs::create_directories(a);
  fs::create_directories(b);
  ASSERT_TRUE(RenderTextPicture(a / "alpha.png", {"Alpha Page"}));
  // A GBK name with a capital extension, as a camera or an archive from another system leaves it.
  const std::string odd = "\xD5\xD5\xC6\xAC";
  ASSERT_TRUE(RenderTextPicture(a / (odd + ".PNG"), {"Gamma Page"}));
  ASSERT_TRUE(RenderTextPicture(b / "report.png", {"Report Page"}));
  ASSERT_TRUE(RenderTextPicture(b / "blank.png", {}, {.minWidth = 300, .minHeight = 200}));
  const std::string users = "the user's own report\r\n";
  std::ofstream(b / "report.txt", std::ios::binary) << users;

  At(kBatchOption, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser(kChooserTitle, a.string()));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId(kChooserTitle).empty(); }, 10s));
  At(kAddFiles, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser(kChooserTitle, b.string()));
  ScreenSettles();
  ScreenShot(Shot("batch-results-1-second-folder.png"));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId(kChooserTitle).empty(); }, 10s));
  ScreenSettles();

  At(kStart, "click 1");
  ASSERT_TRUE(Eventually([&] { return fs::exists(a / "alpha.txt") && fs::exists(b / "report.png.txt"); }, 120s));
  EXPECT_EQ(ReadFileBytes(a / "alpha.txt"), "Alpha Page");
  EXPECT_TRUE(Eventually([&] { return fs::exists(a / (odd + ".txt")); }, 60s));
  EXPECT_EQ(ReadFileBytes(a / (odd + ".txt")), "Gamma Page");
  EXPECT_EQ(ReadFileBytes(b / "report.png.txt"), "Report Page");
  EXPECT_EQ(ReadFileBytes(b / "report.txt"), users);
  EXPECT_FALSE(fs::exists(b / "alpha.txt"));
  EXPECT_FALSE(fs::exists(b / "blank.txt"));
  // Three rows done, the blank picture's row failed with its reason.
  ASSERT_TRUE(Eventually(
      [&] {
        ScreenShot done(Shot("batch-results-2-done.png"));
        int green = 0;
        for (int row = 0; row < 4; ++row) green += done.Count(StateCell(row), DoneGreen) >= 50 ? 1 : 0;
        return green == 3;
      },
      60s));
}

// A PDF document and a picture chosen together (the chooser shows both), their results asked for
// as searchable PDFs: the document's gives way to the document itself.
TEST_F(BatchDesktop, ADocumentAndAPictureBecomeSearchablePdfs) {
  StopProgram(s_program);
  SetUpTestSuite();
  const fs::path folder = g_home->path() / "documents-batch";
  fs::create_directories(folder);
  ASSERT_TRUE(RenderTextPicture(folder / "one.png", {"First Page"}, {.fontPixels = 60}));
  ASSERT_TRUE(RenderTextPicture(folder / "two.png", {"Second Page"}, {.fontPixels = 60}));
  RunCommand("img2pdf --imgsize 96dpi '" + (folder / "one.png").string() + "' '" + (folder / "two.png").string() +
             "' -o '" + (folder / "letter.pdf").string() + "'");
  fs::remove(folder / "two.png");
  const std::string document = ReadFileBytes(folder / "letter.pdf");
  ASSERT_FALSE(document.empty());

  At(kBatchOption, "click 1");
  At(kSearchablePdf, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser(kChooserTitle, folder.string()));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId(kChooserTitle).empty(); }, 10s));
  std::this_thread::sleep_for(500ms);
  ScreenShot(Shot("batch-documents-1-added.png"));
  At(kStart, "click 1");
  const fs::path letter = folder / "letter.pdf.pdf", picture = folder / "one.pdf";
  ASSERT_TRUE(Eventually([&] { return fs::exists(letter) && fs::exists(picture); }, 120s));
  EXPECT_EQ(ReadFileBytes(folder / "letter.pdf"), document);
  ASSERT_TRUE(Eventually([&] { return RunCommand("pdftotext '" + letter.string() + "' -").find("Second Page") != std::string::npos; }, 10s));
  EXPECT_EQ(RunCommand("pdftotext '" + letter.string() + "' -").find("First Page"), 0u);
  EXPECT_NE(RunCommand("pdftotext '" + picture.string() + "' -").find("First Page"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "letter.txt"));
  ScreenShot(Shot("batch-documents-2-done.png"));
}

// "文本和 PDF": one recognition leaves both files, and the choice holds at the next start.
TEST_F(BatchDesktop, TextAndPdfAreBothWrittenAndTheChoiceIsKept) {
  StopProgram(s_program);
  SetUpTestSuite();
  const fs::path folder = g_home->path() / "pair-batch";
  fs::create_directories(folder);
  ASSERT_TRUE(RenderTextPicture(folder / "pair.png", {"Pair Page"}, {.fontPixels = 60}));

  At(kBatchOption, "click 1");
  At(kTextAndPdf, "click 1");
  ScreenShot(Shot("batch-pair-1-chosen.png"));
  StopProgram(s_program);
  SetUpTestSuite();
  At(kBatchOption, "click 1");
  At(kSelectPictures, "click 1");
  ASSERT_TRUE(SelectEveryFileInGtkChooser(kChooserTitle, folder.string()));
  RunCommand("xdotool key Return");
  ASSERT_TRUE(Eventually([] { return VisibleWindowId(kChooserTitle).empty(); }, 10s));
  ScreenSettles();
  At(kStart, "click 1");
  ASSERT_TRUE(Eventually([&] { return fs::exists(folder / "pair.txt") && fs::exists(folder / "pair.pdf"); }, 120s));
  EXPECT_EQ(ReadFileBytes(folder / "pair.txt"), "Pair Page");
  ASSERT_TRUE(Eventually(
      [&] { return RunCommand("pdftotext '" + (folder / "pair.pdf").string() + "' -").find("Pair Page") == 0; }, 10s));
  ASSERT_TRUE(Eventually([&] { return ScreenShot(Shot("batch-pair-2-done.png")).Count(StateCell(0), DoneGreen) >= 50; },
                         60s));
}

}  // namespace
