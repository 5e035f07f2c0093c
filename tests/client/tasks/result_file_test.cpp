#include "client/tasks/result_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/win/encoding.h"
#include "tests/support/file_bytes.h"

namespace {

TEST(ResultFileTest, BaseNames) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"scan.old.png", L"scan.old"}, {L"README", L"README"}, {L"a.png", L"a"},
      {L"a.jpg", L"a"},               {L".png", L""},         {L"图片.jpeg", L"图片"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(ResultBaseName(name), base) << name;
}

TEST(ResultFileTest, WritesTextByteForByte) {
  char pattern[] = "/tmp/result-file-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string text = "first\r\nsecond\r\nthird";
  const std::wstring path = Utf8ToWide(dir + "/out.txt");
  std::ofstream(dir + "/out.txt") << "an older, longer text that must go";
  ASSERT_TRUE(WriteResultFile(path, text));
  EXPECT_EQ(ReadFileBytes(dir + "/out.txt"), text);
  EXPECT_FALSE(WriteResultFile(Utf8ToWide(dir + "/gone/out.txt"), text));
  EXPECT_FALSE(WriteResultFile(Utf8ToWide(dir), text));
  EXPECT_FALSE(WriteResultFile(L"", text));
  std::filesystem::remove_all(dir);
}

}  // namespace
