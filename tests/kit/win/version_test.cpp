/*
 * Checks the version text read from a program file's note, and the functions that split paths and
 * find folders. Whatever has no matching note gives empty text instead of an error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/win/folders.h"
#include "kit/win/version.h"

// The note every program of the build carries (cmake/version_note.S).
constexpr char kNote[] = "Pelorn";

TEST(Version, ProgramsCarryTheBuildVersion) {
  // Every program of the build, this test among them, carries the project version.
  std::wstring text = GetProductVersionText(GetModulePath(), kNote);
  EXPECT_EQ(text, L"1.0.3.2");
}

TEST(Version, NonProgramsAndMissingFilesGiveEmptyText) {
  auto path = std::filesystem::temp_directory_path() / "kit_version_not_elf";
  // Only the four magic bytes are right, so a reader that trusted them would run past the end of
  // the file.
  std::ofstream(path) << "\x7f" "ELF but nothing else";
  EXPECT_EQ(GetProductVersionText(path.wstring(), kNote), L"");
  EXPECT_EQ(GetProductVersionText(L"/nonexistent/program", kNote), L"");
  // A real program, but without a note of this name.
  EXPECT_EQ(GetProductVersionText(L"/bin/true", kNote), L"");
}

TEST(Folders, ModuleFolderEndsWithSlashAndFileNameSplits) {
  std::wstring folder = GetModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'/');
  EXPECT_EQ(FileNameOf(L"/a/b/c.png"), L"c.png");
  EXPECT_EQ(FolderOf(L"/a/b/c.png"), L"/a/b/");
  EXPECT_EQ(FolderOf(L"c.png"), L"");
}

TEST(Folders, AppDataFollowsXdgAndHome) {
  // The trailing slash is dropped from the result.
  setenv("XDG_DATA_HOME", "/x/data/", 1);
  EXPECT_EQ(GetSpecialFolderPath(kFolderAppData), L"/x/data");
  // A relative value is ignored, as the XDG rules demand, and the default below HOME is used.
  setenv("XDG_DATA_HOME", "relative", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(GetSpecialFolderPath(kFolderAppData), L"/home/someone/.local/share");
  EXPECT_EQ(GetSpecialFolderPath(12345), L"");
}
