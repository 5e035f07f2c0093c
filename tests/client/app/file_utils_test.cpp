/*
 * Builds small folder trees under /tmp and checks the picture scan, along with the helpers for
 * name order, file size, size text and timestamp names. The scan fills a list in natural name
 * order up to a limit, a hundred by default, yet returns the number of all pictures found, so a
 * caller can tell that some were left out. Each test that needs files gets its own folder, removed
 * afterwards.
 */
#include "client/app/file_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/stat.h>

#include "kit/win/encoding.h"

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/file-utils-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const std::string& relative, std::size_t size = 1) {
    const fs::path path = fs::path(dir_) / relative;
    // An output stream creates no folders, so the parents have to exist before the file is opened.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::wstring Folder(const std::string& relative = "") const {
    return Utf8ToWide(relative.empty() ? dir_ : dir_ + "/" + relative);
  }
  std::string dir_;
};

TEST_F(FileUtilsTest, ScanTakesTheFirstHundredByNameAndCountsThemAll) {
  // Files are made from the highest number down, so creation order cannot pass for name order. By
  // plain text IMG_10 would come before IMG_2.
  for (int i = 150; i >= 1; --i) Touch("flat/IMG_" + std::to_string(i) + ".JPG");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder("flat"), paths), 150u);
  ASSERT_EQ(paths.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(paths[i], Folder("flat/IMG_" + std::to_string(i + 1) + ".JPG"));
}

TEST_F(FileUtilsTest, ScanGoesIntoSubFoldersAtTheirPlaceByName) {
  for (int i = 0; i < 60; ++i) {
    Touch("tree/two/p" + std::to_string(i) + ".jpeg");
    Touch("tree/one/p" + std::to_string(i) + ".jpg");
  }
  Touch("tree/a.png");
  Touch("tree/z.png");
  std::vector<std::wstring> paths;
  // One picture, two folders of 60 and one more make 122. a.png takes index 0, folder one 1 to 60
  // and folder two starts at 61, so the limit falls at index 99 on p38, and z.png is counted but
  // not listed.
  EXPECT_EQ(ScanFolderForPictures(Folder("tree") + L"/", paths), 122u);
  ASSERT_EQ(paths.size(), 100u);
  EXPECT_EQ(paths[0], Folder("tree/a.png"));
  EXPECT_EQ(paths[1], Folder("tree/one/p0.jpg"));
  EXPECT_EQ(paths[60], Folder("tree/one/p59.jpg"));
  EXPECT_EQ(paths[61], Folder("tree/two/p0.jpeg"));
  EXPECT_EQ(paths[99], Folder("tree/two/p38.jpeg"));
  // A trailing "/" on the folder gives no doubled separator.
  EXPECT_EQ(paths.front().find(L"//"), std::wstring::npos);
}

TEST_F(FileUtilsTest, ScanTakesPictureExtensionsInAnyCase) {
  Touch("caps/PHOTO.JPG");
  Touch("caps/notes.txt");
  Touch("caps/noextension");
  Touch("caps/scan.TIFF");
  Touch("caps/shot.Png");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder("caps"), paths), 3u);
  EXPECT_EQ(paths, (std::vector<std::wstring>{Folder("caps/PHOTO.JPG"), Folder("caps/scan.TIFF"), Folder("caps/shot.Png")}));
  paths.clear();
  EXPECT_EQ(ScanFolderForPictures(Folder("does-not-exist"), paths), 0u);
}

TEST_F(FileUtilsTest, ScanKeepsNamesThatAreNotUtf8ByteForByte) {
  const std::string folder = "\xB2\xE2\xCA\xD4";
  Touch(folder + "/\xD5\xD5\xC6\xAC.jpg");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder(), paths), 1u);
  ASSERT_EQ(paths.size(), 1u);
  // The wide path must turn back into the very same bytes, or the file could not be opened by it.
  EXPECT_EQ(WideToAnsi(paths[0]), dir_ + "/" + folder + "/\xD5\xD5\xC6\xAC.jpg");
  EXPECT_TRUE(fs::exists(WideToAnsi(paths[0])));
}

TEST(NaturalOrder, DigitsByValueLettersWithoutCase) {
  EXPECT_TRUE(NaturalLess(L"IMG_2.JPG", L"IMG_10.JPG"));
  EXPECT_TRUE(NaturalLess(L"a.png", L"B.png"));
  // Leading zeros do not count: 9 is less than 010, which is ten.
  EXPECT_TRUE(NaturalLess(L"page 9", L"page 010"));
  EXPECT_FALSE(NaturalLess(L"IMG_10.JPG", L"IMG_2.JPG"));
  EXPECT_TRUE(NaturalLess(L"x", L"x1"));
  // Names that differ only in case still need a fixed order, so exactly one of the two directions
  // is true.
  EXPECT_NE(NaturalLess(L"A.png", L"a.png"), NaturalLess(L"a.png", L"A.png"));
}

TEST_F(FileUtilsTest, ScanDoesNotFollowLinkedFolders) {
  Touch("loop/a.png");
  // The link points at its own parent, so following it would find a.png again at every level.
  fs::create_directory_symlink(fs::path(dir_) / "loop", fs::path(dir_) / "loop" / "again");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder("loop"), paths), 1u);
  EXPECT_EQ(paths.size(), 1u);
}

TEST_F(FileUtilsTest, ScanSkipsFifosAndOtherNonRegularEntries) {
  Touch("odd/a.png");
  // Opening a pipe without a writer can block, so a picture extension alone is not enough. A link
  // is judged by its target: the one to a device is skipped, the one to a regular file is kept.
  ASSERT_EQ(mkfifo((dir_ + "/odd/pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", fs::path(dir_) / "odd" / "device.jpg");
  fs::create_symlink(fs::path(dir_) / "odd" / "a.png", fs::path(dir_) / "odd" / "link.png");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder("odd"), paths), 2u);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::wstring>{Folder("odd/a.png"), Folder("odd/link.png")}));
}

TEST_F(FileUtilsTest, ScanWithoutALimitTakesEveryPicture) {
  for (int i = 0; i < 150; ++i) Touch("many/p" + std::to_string(i) + ".png");
  std::vector<std::wstring> paths;
  EXPECT_EQ(ScanFolderForPictures(Folder("many"), paths, SIZE_MAX), 150u);
  EXPECT_EQ(paths.size(), 150u);
}

TEST_F(FileUtilsTest, FileSizeBytes) {
  Touch("five.bin", 5);
  EXPECT_EQ(GetFileSizeBytes(Folder("five.bin")), 5.0);
  // A missing file and a folder both give 0, so a zero does not prove that an empty file exists.
  EXPECT_EQ(GetFileSizeBytes(Folder("missing.bin")), 0.0);
  EXPECT_EQ(GetFileSizeBytes(Folder()), 0.0);
}

TEST(FormatSizeTextTest, UnitBoundaries) {
  const double kGiga = 1024.0 * 1024 * 1024;
  // A larger unit takes over only above 1024 of the smaller one: 1024 stays in bytes, while 1025 /
  // 1024 is about 1.001 and prints as 1.00KB.
  const std::pair<double, const wchar_t*> cases[] = {
      {0, L"0.00Byte"},
      {512, L"512.00Byte"},
      {1024, L"1024.00Byte"},
      {1025, L"1.00KB"},
      {1536, L"1.50KB"},
      {1048576, L"1024.00KB"},
      {1048577, L"1.00MB"},
      {kGiga, L"1024.00MB"},
      {3 * kGiga + 1, L"3.00GB"},
      {1024 * kGiga, L"1024.00GB"},
      {2048 * kGiga, L"2.00TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatSizeText(bytes), text) << bytes;
}

TEST(MakeTimestampNameTest, LocalTimeForm) {
  const std::string name = WideToUtf8(MakeTimestampName());
  // The time itself changes from run to run, so only the form is checked, and the whole name has
  // to fit it.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})"))) << name;
}

}  // namespace
