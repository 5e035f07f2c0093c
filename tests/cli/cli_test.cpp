// pelornocr run from a shell against a real pelornocr-server: its lines, files and exit codes.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_pictures.h"
#include "tests/support/text_picture.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

// Within single quotes the shell also passes on line breaks and bytes that are not UTF-8, which
// the tests of odd names rely on. The text itself must hold no single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// An exit code of -1 marks a run that did not end by itself.
struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The tests share one server, started once with its default options, and get a new work folder
// each with the same four inputs. A test that stops its server or needs other options starts its
// own instead of using the shared one.
class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new LocalServer(); }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    work_ = std::make_unique<TempFolder>("pelornocr-cli");
    ASSERT_TRUE(RenderTextPicture(work_->path() / "hello.png", {"Hello World", "Second line"}));
    // A picture without any line of text, at least 200 by 120 pixels in size: it can be opened,
    // but there is nothing to recognise.
    ASSERT_TRUE(RenderTextPicture(work_->path() / "blank.png", {}, {.minWidth = 200, .minHeight = 120}));
    // The two files fail in different ways: bad.png has a picture's extension with other contents
    // and is reported as damaged, while notes.txt is turned down as not a picture.
    std::ofstream(work_->path() / "bad.png") << "not a picture at all";
    std::ofstream(work_->path() / "notes.txt") << "text";
  }

  // Runs the recogniser through the shell in the work folder with the server's settings.
  CliRun Run(const std::string& args, const std::string& settings = "",
             const std::string& stdoutTarget = "") const {
    const fs::path out = work_->path() / "stdout";
    const fs::path err = work_->path() / "stderr";
    std::ostringstream command;
    // Empty settings stand for those of the shared server. The args go in unquoted, so the shell
    // splits them and callers quote whatever needs it.
    command << "cd " << Quoted(work_->path().string())
            << " && PELORN_SETTINGS=" << Quoted(settings.empty() ? server_->settingsFile().string() : settings)
            << " XDG_DATA_HOME=" << Quoted((work_->path() / "xdg").string())
            << " LC_ALL=C.UTF-8 " << Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") << " "
            << args << " >" << Quoted(stdoutTarget.empty() ? out.string() : stdoutTarget)
            << " 2>" << Quoted(err.string()) << " </dev/null";
    const int status = std::system(command.str().c_str());
    CliRun run;
    // std::system gives a wait status, which holds an exit code only if the program ended by
    // itself.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // When the caller sends standard output elsewhere, this run writes nothing to this file, so
    // only the exit code and the error text tell about it.
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
  }
  // Kept apart from Run, so that a test can leave the credentials out, name a wrong file or add
  // them after other options.
  std::string Credentials() const {
    return "--credentials " + Quoted((server_->dataFolder() / "cloud-account.json").string());
  }
  fs::path Work(const std::string& name) const { return work_->path() / name; }

  static LocalServer* server_;
  std::unique_ptr<TempFolder> work_;
};

LocalServer* CliTest::server_ = nullptr;

TEST_F(CliTest, RecognisesBesideThePictureInLines) {
  const CliRun run = Run("recognize " + Credentials() + " hello.png");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "hello.png\tdone\thello.txt\n");
  // The default layout keeps the lines of the picture, joined by a carriage return and a line
  // feed, with no line break after the last.
  EXPECT_EQ(ReadFileBytes(Work("hello.txt")), "Hello World\r\nSecond line");
  // Nothing of the password reaches the output.
  EXPECT_EQ(run.err.find(server_->cloudAccount().password), std::string::npos);
}

TEST_F(CliTest, RunLayoutIntoANewOutputFolder) {
  // Neither "results" nor "new" exists yet, so the run has to make both. The picture is named by
  // its full path here.
  const CliRun run = Run("recognize --layout run --out results/new " + Credentials() + " " +
                         Quoted(Work("hello.png").string()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The run layout joins the same two lines with a space.
  EXPECT_EQ(ReadFileBytes(Work("results/new/hello.txt")), "Hello World Second line");
  EXPECT_FALSE(fs::exists(Work("hello.txt")));
}

TEST_F(CliTest, ReportsRejectedAndFailedPicturesAndRunsTheOthers) {
  fs::create_directory(Work("folder"));
  fs::copy_file(Work("hello.png"), Work("folder/hello.png"));
  fs::copy_file(Work("bad.png"), Work("folder/bad.png"));
  // Mixes two files that give no text with a folder holding one good and one bad picture. The
  // failures must not keep the good one from its result, but they do turn the exit code into 1.
  const CliRun run = Run("recognize " + Credentials() + " notes.txt blank.png folder");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Lines come in input order, the folder's by name.
  const std::string folderLines = "folder/bad.png\tfailed: damaged\t-\nfolder/hello.png\tdone\tfolder/hello.txt\n";
  EXPECT_EQ(run.out, "notes.txt\tfailed: not a picture\t-\nblank.png\tfailed: no text found\t-\n" +
                         folderLines);
  EXPECT_EQ(ReadFileBytes(Work("folder/hello.txt")), "Hello World\r\nSecond line");
  // A picture without text leaves no empty result file behind.
  EXPECT_FALSE(fs::exists(Work("blank.txt")));
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
  for (const std::string args : {"--help", "-h", "recognize --help"}) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << args;
    // Searching backwards from position 0 can only match at the very start, so this checks what
    // the output begins with.
    EXPECT_EQ(run.out.rfind("usage: pelornocr recognize", 0), 0u) << args << ": " << run.out;
    EXPECT_NE(run.out.find("--credentials FILE"), std::string::npos) << args;
    EXPECT_TRUE(run.err.empty()) << args << ": " << run.err;
  }
  // Help together with a picture is a usage error and does not print the help.
  EXPECT_EQ(Run("recognize --help hello.png").exitCode, 2);
}

TEST_F(CliTest, UsageSettingsAndCredentialErrorsExitWithTwo) {
  // Well-formed credentials for an account that the server does not know, so the refusal comes
  // from signing in and not from reading the file.
  std::ofstream(Work("wrong.json")) << R"({"hwusername":"nobody","hwpassword":"guess",)"
                                    << R"("hwdomainname":"nowhere","hwregion":"cn-north-4"})";
  // Goes from a missing command and missing pictures through bad option values to credentials that
  // are absent, unreadable or refused. "2x" shows that a number of jobs has to be a number to its
  // end and is not cut down to 2.
  const std::string cases[] = {
      "",
      "recognize",
      "recognize --layout sideways " + Credentials() + " hello.png",
      "recognize --out",
      "recognize hello.png",
      "recognize --credentials missing.json hello.png",
      "recognize --credentials notes.txt hello.png",
      "recognize --credentials wrong.json hello.png",
      "recognize --jobs 0 " + Credentials() + " hello.png",
      "recognize --jobs many " + Credentials() + " hello.png",
      "recognize --jobs 2x " + Credentials() + " hello.png",
  };
  for (const std::string& args : cases) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    // One line on standard error and nothing on standard output, so a script reading the result
    // lines never takes an error for a result.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
  }
  EXPECT_NE(Run("recognize --credentials wrong.json hello.png").err.find("refused the credentials"),
            std::string::npos);
  // Sign-in failures say which: the service's certificate not trusted, the service not there.
  std::ofstream(Work("untrusted.ini")) << "[Settings]\nproviderDomain=.localhost:" << server_->port() << "\n";
  // Nothing is expected to listen on port 1, so the connection itself fails.
  std::ofstream(Work("closed.ini")) << "[Settings]\nproviderDomain=.localhost:1\n";
  const std::pair<const char*, const char*> signIns[] = {{"untrusted.ini", "TLS not trusted"},
                                                         {"closed.ini", "service unreachable"}};
  for (const auto& [settings, reason] : signIns) {
    const CliRun run = Run("recognize " + Credentials() + " hello.png", Work(settings).string());
    EXPECT_EQ(run.exitCode, 2) << settings;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  }
  // One settings file is missing and the other holds no settings; the message has to name the file
  // in both cases.
  for (const std::string settings : {"no-such.ini", "notes.txt"}) {
    const CliRun run = Run("recognize " + Credentials() + " hello.png", Work(settings).string());
    EXPECT_EQ(run.exitCode, 2) << settings;
    EXPECT_NE(run.err.find(settings), std::string::npos) << run.err;
  }
  // Covers all the runs above: none of them got as far as writing a result.
  EXPECT_FALSE(fs::exists(Work("hello.txt")));
}

TEST_F(CliTest, NoResultOfTheRunReplacesAnother) {
  // Still PNG data under another extension. It is recognised all the same, and its result would be
  // hello.txt as well.
  fs::copy_file(Work("hello.png"), Work("hello.jpg"));
  fs::create_directories(Work("o1"));
  fs::create_directories(Work("o2"));
  fs::copy_file(Work("hello.png"), Work("o1/same.png"));
  fs::copy_file(Work("hello.png"), Work("o2/same.png"));
  // With two jobs the pictures may finish in either order, yet the first one named keeps the plain
  // result name.
  const CliRun beside = Run("recognize --jobs 2 " + Credentials() + " hello.png hello.jpg");
  EXPECT_EQ(beside.exitCode, 0) << beside.err;
  EXPECT_EQ(beside.out, "hello.png\tdone\thello.txt\nhello.jpg\tdone, renamed\thello.jpg.txt\n");
  EXPECT_EQ(ReadFileBytes(Work("hello.jpg.txt")), "Hello World\r\nSecond line");
  // Three inputs want res/same.txt, as o1/same.png comes once by name and once through its folder.
  // The first gets it, the second falls back to the full picture name in same.png.txt, and the
  // third gets a number as well, same.png (2).txt.
  const CliRun out = Run("recognize --out res " + Credentials() + " o1/same.png o2/same.png o1");
  EXPECT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(out.out,
            "o1/same.png\tdone\tres/same.txt\no2/same.png\tdone, renamed\tres/same.png.txt\n"
            "o1/same.png\tdone, renamed\tres/same.png (2).txt\n");
  for (const char* result : {"res/same.txt", "res/same.png.txt", "res/same.png (2).txt"})
    EXPECT_EQ(ReadFileBytes(Work(result)), "Hello World\r\nSecond line") << result;
}

// As the client does: a file of that name that pelornocr did not write stays as it is, and its
// own result of an earlier run is replaced.
TEST_F(CliTest, AFileItDidNotWriteIsNeverReplaced) {
  std::ofstream(Work("hello.txt")) << "the user's notes";
  const CliRun first = Run("recognize " + Credentials() + " hello.png");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "hello.png\tdone, renamed\thello.png.txt\n");
  EXPECT_EQ(ReadFileBytes(Work("hello.txt")), "the user's notes");
  // The contents are no longer what the first run wrote, but the file still counts as the
  // program's own result, so the next run replaces it instead of moving on to a third name.
  std::ofstream(Work("hello.png.txt")) << "an older result of its own";
  const CliRun again = Run("recognize " + Credentials() + " hello.png");
  EXPECT_EQ(again.out, "hello.png\tdone, renamed\thello.png.txt\n");
  EXPECT_EQ(ReadFileBytes(Work("hello.png.txt")), "Hello World\r\nSecond line");
  EXPECT_EQ(ReadFileBytes(Work("hello.txt")), "the user's notes");
}

TEST_F(CliTest, EveryPictureOfAFolderIsTakenAndEveryFailureSaysWhy) {
  fs::create_directories(Work("many"));
  for (int i = 0; i < 120; ++i) fs::copy_file(Work("bad.png"), Work("many/p" + std::to_string(i) + ".png"));
  // A named pipe without a writer: opening it in the usual way to read would wait forever, and the
  // test with it, so it has to be reported without waiting for data.
  ASSERT_EQ(mkfifo(Work("pipe.png").c_str(), 0600), 0);
  // A link whose target does not exist. It is reported as unreadable, unlike a file that opens but
  // holds no picture.
  fs::create_symlink(Work("nowhere.png"), Work("gone.png"));
  const CliRun run = Run("recognize " + Credentials() + " many pipe.png gone.png");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // 120 pictures from the folder, the pipe and the link make 122 lines, so nothing is dropped or
  // reported twice.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 122) << run.out;
  EXPECT_NE(run.out.find("many/p119.png\tfailed: damaged\t-\n"), std::string::npos);
  // Both were named after the folder, so their lines close the output in that order.
  EXPECT_TRUE(run.out.ends_with("pipe.png\tfailed: damaged\t-\ngone.png\tfailed: unreadable\t-\n"))
      << run.out;
}

TEST_F(CliTest, OddFileNamesAreEscapedInTheirLines) {
  // In the source "\there" is a tab followed by "here", so the name holds a real tab; the next two
  // hold a real line feed and one backslash.
  fs::copy_file(Work("hello.png"), Work("tab\there.png"));
  fs::copy_file(Work("hello.png"), Work("line\nbreak.png"));
  fs::copy_file(Work("hello.png"), Work("back\\slash.png"));
  // The byte E9 is not valid UTF-8 where it stands here, so the name cannot be printed as text.
  std::ofstream(Work("\xE9t\xE9.png")) << "not a picture";
  const CliRun run = Run("recognize --jobs 3 " + Credentials() +
                         " 'tab\there.png' 'line\nbreak.png' 'back\\slash.png' '\xE9t\xE9.png'");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // A tab separates the fields and a line feed ends the line, so inside names they are printed as
  // a backslash and a letter. The backslash is doubled to keep the escapes unambiguous, and a byte
  // that is not UTF-8 becomes \x with its two hex digits.
  EXPECT_EQ(run.out,
            "tab\\there.png\tdone\ttab\\there.txt\n"
            "line\\nbreak.png\tdone\tline\\nbreak.txt\n"
            "back\\\\slash.png\tdone\tback\\\\slash.txt\n"
            "\\xE9t\\xE9.png\tfailed: damaged\t-\n");
  // The escapes are for printing only: on disk the result keeps the line feed in its name.
  EXPECT_EQ(ReadFileBytes(Work("line\nbreak.txt")), "Hello World\r\nSecond line");
}

TEST_F(CliTest, NamesThatAreNotUtf8AndCapitalExtensionsGetTheirResultsBeside) {
  // GBK names, as archives made on other systems unpack them.
  const std::string folder = "\xB2\xE2\xCA\xD4", picture = "\xD5\xD5\xC6\xAC.PNG";
  fs::create_directory(Work(folder));
  fs::copy_file(Work("hello.png"), Work(folder + "/" + picture));
  // Only the last extension is swapped, so the result is IMG_0002.JPEG.txt and not IMG_0002.txt.
  fs::copy_file(Work("hello.png"), Work(folder + "/IMG_0002.JPEG.png"));
  const CliRun run = Run("recognize " + Credentials() + " " + Quoted(folder));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(Work(folder + "/\xD5\xD5\xC6\xAC.txt")), "Hello World\r\nSecond line");
  EXPECT_EQ(ReadFileBytes(Work(folder + "/IMG_0002.JPEG.txt")), "Hello World\r\nSecond line");
  // The same picture again, now named directly and with an output folder: the bytes of its name
  // have to survive there unchanged too.
  const CliRun single = Run("recognize --out out " + Credentials() + " " + Quoted(folder + "/" + picture));
  EXPECT_EQ(single.exitCode, 0) << single.out << single.err;
  EXPECT_EQ(ReadFileBytes(Work("out/\xD5\xD5\xC6\xAC.txt")), "Hello World\r\nSecond line");
}

TEST_F(CliTest, EveryPageOfATiffAndTheFirstFrameOfAGifSayingSo) {
  ASSERT_TRUE(RenderTextPicture(Work("second.png"), {"Other Page"}));
  // The TIFF and the GIF get the same two pictures, so a difference in their results comes from
  // the format alone.
  ASSERT_TRUE(testpictures::MultiPage({Work("hello.png"), Work("second.png")}, Work("pages.tif")));
  ASSERT_TRUE(testpictures::MultiPage({Work("hello.png"), Work("second.png")}, Work("moving.gif")));
  const CliRun run = Run("recognize " + Credentials() + " pages.tif moving.gif");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "pages.tif\tdone\tpages.txt\nmoving.gif\tdone, first frame only\tmoving.txt\n");
  // A blank line separates the pages, while the GIF gives only its first frame and says so in its
  // status.
  EXPECT_EQ(ReadFileBytes(Work("pages.txt")), "Hello World\r\nSecond line\r\n\r\nOther Page");
  EXPECT_EQ(ReadFileBytes(Work("moving.txt")), "Hello World\r\nSecond line");
}

TEST_F(CliTest, GrainyPhonePhotosTooLargeToSendAreRecognisedByTheDefaultEngine) {
  // 4000 by 3000 is 12 million pixels and 8000 by 6000 is 48 million, hence the file names.
  ASSERT_TRUE(testpictures::PhonePhoto(Work("12mp.jpg"), 4000, 3000, {"Phone Photo", "Grain Everywhere"}, 150, 40, 97));
  ASSERT_TRUE(testpictures::PhonePhoto(Work("48mp.jpg"), 8000, 6000, {"Phone Photo", "Grain Everywhere"}, 300, 12, 90));
  // What is checked is the reading, not the speed: a slow machine or build gets all the time it
  // needs, on the service and in the client.
  const LocalServer patient({}, {"--recognition-timeout", "600"});
  const fs::path settings = Work("patient.ini");
  // Takes over the settings of the patient server and adds the client's own time limit. The line
  // feed in front keeps the new key off the last line, and the key falls into the last section of
  // the file.
  std::ofstream(settings) << ReadFileBytes(patient.settingsFile()) << "\nrecognitionTimeout=600\n";
  // Uses the account file of the patient server; Credentials() would give that of the shared one.
  const CliRun run = Run("recognize --jobs 1 --credentials " +
                             Quoted((patient.dataFolder() / "cloud-account.json").string()) +
                             " 12mp.jpg 48mp.jpg",
                         settings.string());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(Work("12mp.txt")), "Phone Photo\r\nGrain Everywhere");
  EXPECT_EQ(ReadFileBytes(Work("48mp.txt")), "Phone Photo\r\nGrain Everywhere");
}

TEST_F(CliTest, AnOpaque32BitBmpIsRecognised) {
  FIBITMAP* png = FreeImage_Load(FIF_PNG, Work("hello.png").c_str(), 0);
  ASSERT_NE(png, nullptr);
  // The conversion makes a new bitmap, so the loaded one can be released at once, and both have to
  // be released.
  FIBITMAP* bmp = FreeImage_ConvertTo32Bits(png);
  FreeImage_Unload(png);
  // Most programs write an opaque 32-bit BMP with 0 in every fourth byte.
  for (unsigned y = 0; y < FreeImage_GetHeight(bmp); ++y) {
    // A pixel takes four bytes in a row, and FI_RGBA_ALPHA is the place of the alpha byte among
    // them. If the 0 were taken as fully transparent, the text would vanish.
    BYTE* row = FreeImage_GetScanLine(bmp, static_cast<int>(y));
    for (unsigned x = 0; x < FreeImage_GetWidth(bmp); ++x) row[x * 4 + FI_RGBA_ALPHA] = 0;
  }
  ASSERT_TRUE(FreeImage_Save(FIF_BMP, bmp, Work("opaque.bmp").c_str(), 0));
  FreeImage_Unload(bmp);
  const CliRun run = Run("recognize " + Credentials() + " opaque.bmp");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(Work("opaque.txt")), "Hello World\r\nSecond line");
}

TEST_F(CliTest, AFailedWriteOfTheLinesEndsWithAnError) {
  // /dev/full can be opened, but every write to it fails as on a full disk. The exit code of 3
  // sets this apart from failed inputs (1) and usage errors (2).
  const CliRun run = Run("recognize " + Credentials() + " notes.txt", "", "/dev/full");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("cannot write the result lines"), std::string::npos) << run.err;
}

// pelornocr recognize with args in work against server, its lines read as they come; onLine is
// told the number of lines so far after each.
int RunReadingLines(const LocalServer& server, const TempFolder& work, const std::string& args,
                    std::vector<std::string>& lines, const std::function<void(std::size_t)>& onLine) {
  // The server and its paths are used only here, before the first line is read, so onLine may stop
  // or even replace the server while the command runs.
  const std::string command =
      "cd " + Quoted(work.path().string()) + " && PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) +
      " XDG_DATA_HOME=" + Quoted((work / "xdg").string()) + " " + Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") +
      " recognize --credentials " + Quoted((server.dataFolder() / "cloud-account.json").string()) + " " + args +
      " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  // The lines keep their line feed. A line of more than 4095 bytes would arrive in pieces and be
  // counted more than once, far beyond the short names used here.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    lines.push_back(buffer);
    onLine(lines.size());
  }
  // Waits for the command to end and gives the same kind of wait status as std::system.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The service goes away in the middle of a run and nothing is tried again: after three failures
// in a row the rest are not tried, each still with its own line.
TEST(CliServiceLost, TheRestFailAfterThreeServiceFailuresInARow) {
  // Has a server of its own, because the test kills it.
  auto server = std::make_unique<LocalServer>();
  TempFolder work("pelornocr-cli-lost");
  std::string paths;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    ASSERT_TRUE(RenderTextPicture(work / name, {"Picture " + std::to_string(i)}));
    paths += " " + name;
  }
  std::vector<std::string> lines;
  // One job keeps the pictures in order and a retry time of 0 turns every outage into a failure at
  // once. The server is killed after the first line, while the client is still at work.
  const int exitCode = RunReadingLines(*server, work, "--jobs 1 --retry-for 0" + paths, lines, [&](std::size_t count) {
    if (count == 1) kill(server->pid(), SIGKILL);
  });
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "p0.png\tdone\tp0.txt\n");
  // A picture already on its way may still have made it.
  std::size_t i = 1;
  while (i < lines.size() && lines[i].find("\tdone\t") != std::string::npos) ++i;
  // Goes on from wherever the successes ended. If p1 still made it, then p2, p3 and p4 are the
  // three failures and p5 to p9 were not tried.
  for (int failures = 0; failures < 3; ++failures, ++i) {
    ASSERT_LT(i, lines.size());
    EXPECT_EQ(lines[i], "p" + std::to_string(i) + ".png\tfailed: service unreachable\t-\n");
  }
  // At least one picture must be left over, or the loop below would check nothing.
  ASSERT_LT(i, lines.size());
  for (; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "p" + std::to_string(i) + ".png\tfailed: service unreachable (not tried)\t-\n");
}

// The server is killed in the middle of a run and started again on its port two seconds later:
// the pictures that met the outage wait and are sent again, and every one is recognised.
TEST(CliServiceLost, AnOutageOfTwoSecondsCostsNoPicture) {
  TempFolder data("pelornocr-cli-restart-data");
  const std::vector<std::string> serverArgs = {"--engine", "tesseract"};
  // The data folder belongs to the test and not to the server, and the port is kept, so the
  // settings and credentials that the client has read still fit the server started later.
  auto server = std::make_unique<LocalServer>(data.path(), serverArgs, fs::path(), ServerPort::kKept);
  TempFolder work("pelornocr-cli-restart");
  ASSERT_TRUE(RenderTextPicture(work / "p0.png", {"Picture"}));
  constexpr int kPictures = 200;
  // Together with p0.png this makes 200 pictures, enough for the run to be still going when the
  // server stops after five lines.
  for (int i = 1; i < kPictures; ++i) fs::copy_file(work / "p0.png", work / ("p" + std::to_string(i) + ".png"));
  // Generous room for slow machines: the outage is two seconds plus a start.
  std::vector<std::string> lines;
  const int exitCode = RunReadingLines(*server, work, "--jobs 4 --retry-for 600 .", lines, [&](std::size_t count) {
    // Acts on the fifth line alone, so the server is restarted once.
    if (count != 5) return;
    kill(server->pid(), SIGKILL);
    // The old server has to be gone before the new one is made: assigning directly would start the
    // second while the first still existed, with the same port and data folder.
    server.reset();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    server = std::make_unique<LocalServer>(data.path(), serverArgs, fs::path(), ServerPort::kKept);
  });
  EXPECT_EQ(exitCode, 0);
  // One line for each picture, so one that was sent again is not reported twice.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPictures));
  for (const std::string& line : lines) EXPECT_NE(line.find("\tdone\t"), std::string::npos) << line;
}

}  // namespace
