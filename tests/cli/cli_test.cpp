// pelornocr run from a shell against a real pelornocr-server: its lines, files and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new LocalServer(); }
  static void TearDownTestSuite() { delete server_; }

  void SetUp() override {
    work_ = std::make_unique<TempFolder>("pelornocr-cli");
    ASSERT_TRUE(RenderTextPicture(work_->path() / "hello.png", {"Hello World", "Second line"}));
    ASSERT_TRUE(RenderTextPicture(work_->path() / "blank.png", {}, {.minWidth = 200, .minHeight = 120}));
    std::ofstream(work_->path() / "bad.png") << "not a picture at all";
    std::ofstream(work_->path() / "notes.txt") << "text";
  }

  // Runs the recogniser through the shell in the work folder with the server's settings.
  CliRun Run(const std::string& args, const std::string& settings = "") const {
    const fs::path out = work_->path() / "stdout";
    const fs::path err = work_->path() / "stderr";
    std::ostringstream command;
    command << "cd " << Quoted(work_->path().string())
            << " && PELORN_SETTINGS=" << Quoted(settings.empty() ? server_->settingsFile().string() : settings)
            << " XDG_DATA_HOME=" << Quoted((work_->path() / "xdg").string())
            << " " << Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") << " " << args
            << " >" << Quoted(out.string()) << " 2>" << Quoted(err.string()) << " </dev/null";
    const int status = std::system(command.str().c_str());
    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(out);
    run.err = ReadFileBytes(err);
    return run;
  }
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
  EXPECT_EQ(ReadFileBytes(Work("hello.txt")), "Hello World\r\nSecond line");
  // Nothing of the password reaches the output.
  EXPECT_EQ(run.err.find(server_->cloudAccount().password), std::string::npos);
}

TEST_F(CliTest, RunLayoutIntoANewOutputFolder) {
  const CliRun run = Run("recognize --layout run --out results/new " + Credentials() + " " +
                         Quoted(Work("hello.png").string()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(Work("results/new/hello.txt")), "Hello WorldSecond line");
  EXPECT_FALSE(fs::exists(Work("hello.txt")));
}

TEST_F(CliTest, ReportsRejectedAndFailedPicturesAndRunsTheOthers) {
  fs::create_directory(Work("folder"));
  fs::copy_file(Work("hello.png"), Work("folder/hello.png"));
  fs::copy_file(Work("bad.png"), Work("folder/bad.png"));
  const CliRun run = Run("recognize " + Credentials() + " notes.txt blank.png folder");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("notes.txt\tunsupported\t-\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("folder/bad.png\tdamaged\t-\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("blank.png\tfailed\t-\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("folder/hello.png\tdone\tfolder/hello.txt\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFileBytes(Work("folder/hello.txt")), "Hello World\r\nSecond line");
  EXPECT_FALSE(fs::exists(Work("blank.txt")));
}

TEST_F(CliTest, UsageSettingsAndCredentialErrorsExitWithTwo) {
  std::ofstream(Work("wrong.json")) << R"({"hwusername":"nobody","hwpassword":"guess",)"
                                    << R"("hwdomainname":"nowhere","hwregion":"cn-north-4"})";
  const std::string cases[] = {
      "",
      "recognize",
      "recognize --layout sideways " + Credentials() + " hello.png",
      "recognize --out",
      "recognize hello.png",
      "recognize --credentials missing.json hello.png",
      "recognize --credentials notes.txt hello.png",
      "recognize --credentials wrong.json hello.png",
  };
  for (const std::string& args : cases) {
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_TRUE(run.out.empty()) << args;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << args << ": " << run.err;
  }
  EXPECT_EQ(Run("recognize " + Credentials() + " hello.png", Work("no-such.ini").string()).exitCode, 2);
  EXPECT_FALSE(fs::exists(Work("hello.txt")));
}

}  // namespace
