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
    char pattern[] = "/tmp/file-utils-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const std::string& relative, std::size_t size = 1) {
    const fs::path path = fs::path(dir_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::wstring Folder(const std::string& relative = "") const {
    return Utf8ToWide(relative.empty() ? dir_ : dir_ + "/" + relative);
  }
  // Picture paths in the order the file system lists them, as the scan must give them.
  std::vector<std::wstring> Listed(const std::string& relative) const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_) / relative))
      names.push_back(Folder(relative) + L"/" + Utf8ToWide(entry.path().filename().string()));
    return names;
  }

  std::string dir_;
};

TEST_F(FileUtilsTest, ScanStopsAtOneHundredInListingOrder) {
  for (int i = 0; i < 150; ++i) Touch("flat/p" + std::to_string(i) + ".png");
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ScanFolderForPictures(Folder("flat"), paths));
  const std::vector<std::wstring> listed = Listed("flat");
  ASSERT_EQ(paths.size(), 100u);
  EXPECT_TRUE(std::equal(paths.begin(), paths.end(), listed.begin()));
}

TEST_F(FileUtilsTest, ScanCountsAcrossSubFoldersDepthFirst) {
  for (int i = 0; i < 60; ++i) {
    Touch("tree/one/p" + std::to_string(i) + ".jpg");
    Touch("tree/two/p" + std::to_string(i) + ".jpeg");
  }
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ScanFolderForPictures(Folder("tree") + L"/", paths));
  ASSERT_EQ(paths.size(), 100u);
  const bool oneFirst = paths.front().find(L"/one/") != std::wstring::npos;
  const auto fromFirst = std::count_if(paths.begin(), paths.end(), [&](const std::wstring& p) {
    return p.find(oneFirst ? L"/one/" : L"/two/") != std::wstring::npos;
  });
  EXPECT_EQ(fromFirst, 60);
  // A trailing "/" on the folder gives no doubled separator.
  EXPECT_EQ(paths.front().find(L"//"), std::wstring::npos);
}

TEST_F(FileUtilsTest, ScanTakesOnlyLowerCasePictureExtensions) {
  Touch("caps/PHOTO.JPG");
  Touch("caps/notes.txt");
  Touch("caps/noextension");
  std::vector<std::wstring> paths;
  EXPECT_FALSE(ScanFolderForPictures(Folder("caps"), paths));
  EXPECT_TRUE(paths.empty());

  Touch("mixed/a.tiff");
  Touch("mixed/b.Png");
  Touch("mixed/c.gif");
  Touch("mixed/d.bmp");
  EXPECT_TRUE(ScanFolderForPictures(Folder("mixed"), paths));
  EXPECT_EQ(paths.size(), 3u);
  EXPECT_FALSE(ScanFolderForPictures(Folder("does-not-exist"), paths));
}

TEST_F(FileUtilsTest, ScanDoesNotFollowLinkedFolders) {
  Touch("loop/a.png");
  fs::create_directory_symlink(fs::path(dir_) / "loop", fs::path(dir_) / "loop" / "again");
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ScanFolderForPictures(Folder("loop"), paths));
  EXPECT_EQ(paths.size(), 1u);
}

TEST_F(FileUtilsTest, ScanSkipsFifosAndOtherNonRegularEntries) {
  Touch("odd/a.png");
  ASSERT_EQ(mkfifo((dir_ + "/odd/pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", fs::path(dir_) / "odd" / "device.jpg");
  fs::create_symlink(fs::path(dir_) / "odd" / "a.png", fs::path(dir_) / "odd" / "link.png");
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ScanFolderForPictures(Folder("odd"), paths));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::wstring>{Folder("odd/a.png"), Folder("odd/link.png")}));
}

TEST_F(FileUtilsTest, ScanWithoutALimitTakesEveryPicture) {
  for (int i = 0; i < 150; ++i) Touch("many/p" + std::to_string(i) + ".png");
  std::vector<std::wstring> paths;
  EXPECT_TRUE(ScanFolderForPictures(Folder("many"), paths, SIZE_MAX));
  EXPECT_EQ(paths.size(), 150u);
}

TEST_F(FileUtilsTest, FileSizeBytes) {
  Touch("five.bin", 5);
  EXPECT_EQ(GetFileSizeBytes(Folder("five.bin")), 5.0);
  EXPECT_EQ(GetFileSizeBytes(Folder("missing.bin")), 0.0);
  EXPECT_EQ(GetFileSizeBytes(Folder()), 0.0);
}

TEST(FormatSizeTextTest, UnitBoundaries) {
  const double kGiga = 1024.0 * 1024 * 1024;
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
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})"))) << name;
}

}  // namespace
