#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kit/win/ini.h"

namespace {

std::wstring TempPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("kit_ini_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).wstring();
}

}  // namespace

TEST(Ini, MissingFileSectionOrKeyGivesTheFallback) {
  std::wstring path = TempPath("missing.ini");
  EXPECT_EQ(IniReadString(path, L"S", L"k", L"dflt"), L"dflt");
  ASSERT_TRUE(IniWriteString(path, L"S", L"k", L"v"));
  EXPECT_EQ(IniReadString(path, L"S", L"other", L"dflt"), L"dflt");
  EXPECT_EQ(IniReadString(path, L"T", L"k", L"dflt"), L"dflt");
}

TEST(Ini, WriteKeepsOtherKeysAndReadsChinese) {
  std::wstring path = TempPath("keep.ini");
  std::ofstream(std::filesystem::path(path)) << "[A]\nx=1\n[B]\ny=2\n";
  ASSERT_TRUE(IniWriteString(path, L"A", L"name", L"渠道"));
  EXPECT_EQ(IniReadString(path, L"A", L"x", L""), L"1");
  EXPECT_EQ(IniReadString(path, L"B", L"y", L""), L"2");
  EXPECT_EQ(IniReadString(path, L"A", L"name", L""), L"渠道");
}

TEST(Ini, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(IniWriteString(L"/nonexistent-folder/x.ini", L"A", L"k", L"v"));
}
