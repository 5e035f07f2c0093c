/*
 * Checks how result files get their base names and how their bytes reach disk, by comparing return
 * codes and what is left in the folder. The placement cases share a fixture with its own temporary
 * folder and compare the full set of names in it, so a stray temporary file fails them. Placing
 * answers 0 for success and an errno value otherwise. The crash case runs the writer in a forked
 * child, so the signal that ends it leaves the test process running.
 */
#include "client/tasks/result_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ResultFileTest, BaseNames) {
  // Just the last dot and what follows it are cut; a name without a dot is kept whole, and ".png"
  // leaves an empty base.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"scan.old.png", L"scan.old"}, {L"README", L"README"}, {L"a.png", L"a"},
      {L"a.jpg", L"a"},               {L".png", L""},         {L"图片.jpeg", L"图片"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(ResultBaseName(name), base) << name;
}

class PlaceResult : public ::testing::Test {
 protected:
  // The names in the folder: no temporary file may stay behind.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }
  TempFolder folder_{"result-file"};
  // Built from folder_, so it must stay declared after it: members are initialised in declaration
  // order.
  const std::string dir_ = folder_.path().string();
};

TEST_F(PlaceResult, WritesTextByteForByteOverTheOldOrOnlyWhereTheNameIsFree) {
  const std::string text = "first\r\nsecond\r\nthird";
  const std::string out = dir_ + "/out.txt";
  // These 34 characters outnumber the 20 of the new text, so overwriting without truncation would
  // leave a visible tail.
  std::ofstream(out) << "an older, longer text that must go";
  EXPECT_EQ(PlaceResultFile(out, text, ResultPlacing::kReplace), 0);
  EXPECT_EQ(ReadFileBytes(out), text);
  EXPECT_EQ(PlaceResultFile(out, "other", ResultPlacing::kNewName), EEXIST);
  EXPECT_EQ(ReadFileBytes(out), text);
  EXPECT_EQ(PlaceResultFile(dir_ + "/new.txt", "", ResultPlacing::kNewName), 0);
  EXPECT_EQ(ReadFileBytes(dir_ + "/new.txt"), "");
  // A link at the name is a taken name, and replacing one never writes through it.
  std::ofstream(dir_ + "/target") << "someone else's";
  std::filesystem::create_symlink(dir_ + "/target", dir_ + "/link.txt");
  EXPECT_EQ(PlaceResultFile(dir_ + "/link.txt", "x", ResultPlacing::kNewName), EEXIST);
  EXPECT_EQ(ReadFileBytes(dir_ + "/target"), "someone else's");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.txt", "new.txt", "out.txt", "target"}));

  EXPECT_EQ(PlaceResultFile(dir_ + "/gone/out.txt", text, ResultPlacing::kReplace), ENOENT);
  EXPECT_EQ(PlaceResultFile(dir_ + "/", text, ResultPlacing::kReplace), EISDIR);
  std::filesystem::create_directory(dir_ + "/sub");
  EXPECT_EQ(PlaceResultFile(dir_ + "/sub", text, ResultPlacing::kReplace), EISDIR);
  EXPECT_EQ(PlaceResultFile("", text, ResultPlacing::kNewName), EISDIR);
  EXPECT_EQ(Names(), (std::set<std::string>{"link.txt", "new.txt", "out.txt", "sub", "target"}));
}

// The writer dies after opening its file and before writing all of it (the file size limit kills
// it mid-write): the old result is whole.
TEST_F(PlaceResult, ACrashWhileWritingLeavesTheOldResultWhole) {
  const std::string out = dir_ + "/out.txt";
  std::ofstream(out) << "the old result";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 16 bytes is far below the 4096 written, and SIGXFSZ ends a process by default.
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    PlaceResultFile(out, std::string(4096, 'n'), ResultPlacing::kReplace);
    // Reached only if the write survived, in which case WIFSIGNALED fails in the parent. _exit
    // skips the destructors and exit handlers the child inherited.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(ReadFileBytes(out), "the old result");
}

}  // namespace
