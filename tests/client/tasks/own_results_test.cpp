// The client's own result files: free names around files it did not write, its own earlier result
// replaced, the record kept in the data folder across runs, and write failures with their cause.
#include "client/tasks/own_results.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "client/app/app_globals.h"
#include "client/tasks/result_names.h"
#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class OwnResults : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dataFolder = Wide(folder_ / "data") + L"/";
    fs::create_directories(folder_ / "pics");
  }
  static std::wstring Wide(const fs::path& path) { return Utf8ToWide(path.string()); }
  std::wstring Pics() const { return Wide(folder_ / "pics") + L"/"; }
  // Writes text as the result of pics/name; the file written, empty on failure.
  std::wstring Write(const std::wstring& name, const std::string& text, const std::wstring& folder = {}) {
    return WriteOwnResult(folder.empty() ? Pics() : folder, name, Pics() + name, text).path;
  }

  TempFolder folder_{"own-results"};
};

TEST(ResultNameCandidates, UsualNameThenTheWholeNameThenNumbers) {
  EXPECT_EQ(ResultNameCandidate(L"/o/", L"scan.old.png", 0), L"/o/scan.old.txt");
  EXPECT_EQ(ResultNameCandidate(L"/o/", L"README", 0), L"/o/README.txt");
  EXPECT_EQ(ResultNameCandidate(L"/桌面/", L"照片 1.jpeg", 0), L"/桌面/照片 1.txt");
  EXPECT_EQ(ResultNameCandidate(L"/o/", L"a.jpg", 1), L"/o/a.jpg.txt");
  EXPECT_EQ(ResultNameCandidate(L"/o/", L"a.jpg", 3), L"/o/a.jpg (3).txt");
}

TEST_F(OwnResults, FilesTheClientDidNotWriteStayByteForByte) {
  const std::string users = "the user's own report\r\n\x01\xff";
  std::ofstream(folder_ / "pics" / "report.txt", std::ios::binary) << users;
  EXPECT_EQ(Write(L"report.png", "recognised"), Pics() + L"report.png.txt");
  EXPECT_EQ(ReadFileBytes(folder_ / "pics" / "report.txt"), users);
  EXPECT_EQ(ReadFileBytes(folder_ / "pics" / "report.png.txt"), "recognised");

  // Names of both taken too, one by a folder and one by a link to a file elsewhere.
  fs::create_directory(folder_ / "pics" / "x.txt");
  std::ofstream(folder_ / "elsewhere.txt") << "elsewhere";
  fs::create_symlink(folder_ / "elsewhere.txt", folder_ / "pics" / "x.png.txt");
  EXPECT_EQ(Write(L"x.png", "text"), Pics() + L"x.png (2).txt");
  EXPECT_EQ(ReadFileBytes(folder_ / "elsewhere.txt"), "elsewhere");
}

TEST_F(OwnResults, ThePicturesOwnResultIsReplacedAnotherPicturesNever) {
  EXPECT_EQ(Write(L"a.png", "first"), Pics() + L"a.txt");
  EXPECT_EQ(Write(L"a.jpg", "other picture"), Pics() + L"a.jpg.txt");
  EXPECT_EQ(Write(L"a.png", "again"), Pics() + L"a.txt");
  EXPECT_EQ(ReadFileBytes(folder_ / "pics" / "a.txt"), "again");
  EXPECT_EQ(ReadFileBytes(folder_ / "pics" / "a.jpg.txt"), "other picture");

  // Two pictures of one name from different folders into one chosen folder.
  const std::wstring out = Wide(folder_ / "out") + L"/";
  EXPECT_EQ(WriteOwnResult(out, L"page1.png", L"/ch1/page1.png", "one").path, out + L"page1.txt");
  EXPECT_EQ(WriteOwnResult(out, L"page1.png", L"/ch2/page1.png", "two").path, out + L"page1.png.txt");
  EXPECT_EQ(ReadFileBytes(folder_ / "out" / "page1.txt"), "one");
}

TEST_F(OwnResults, TheRecordOutlivesTheRunAndIsPrivate) {
  const mode_t old = umask(0);
  EXPECT_EQ(Write(L"kept.png", "first run"), Pics() + L"kept.txt");
  umask(old);
  struct stat record {};
  ASSERT_EQ(stat((folder_ / "data" / "results").c_str(), &record), 0);
  EXPECT_EQ(record.st_mode & 07777, 0600u);
  EXPECT_EQ(stat((folder_ / "data").c_str(), &record), 0);
  EXPECT_EQ(record.st_mode & 07777, 0700u);

  // A later run reads the record from another data folder's view: moved away and back.
  g_dataFolder = Wide(folder_ / "other-data") + L"/";
  EXPECT_EQ(Write(L"kept.png", "stranger"), Pics() + L"kept.png.txt") << "not this data folder's own";
  g_dataFolder = Wide(folder_ / "data") + L"/";
  EXPECT_EQ(Write(L"kept.png", "second run"), Pics() + L"kept.txt");
  EXPECT_EQ(ReadFileBytes(folder_ / "pics" / "kept.txt"), "second run");
}

TEST_F(OwnResults, MissingFoldersAreMadeAndFailuresSayWhy) {
  EXPECT_EQ(Write(L"a.png", "text", Wide(folder_ / "new" / "deep") + L"/"), Wide(folder_ / "new" / "deep" / "a.txt"));

  std::ofstream(folder_ / "file") << "not a folder";
  const OwnResultWrite blocked = WriteOwnResult(Wide(folder_ / "file" / "sub") + L"/", L"a.png", L"/a.png", "t");
  EXPECT_TRUE(blocked.path.empty());
  EXPECT_EQ(blocked.error, ENOTDIR);
}

}  // namespace
