/*
 * Checks reading, parsing and writing of ini files through real files in a temporary folder.
 * Reading forgives: sections and keys ignore case, lines that mean nothing are skipped but
 * counted, and whatever is absent gives the caller's fallback. Writing is strict: it changes one
 * setting, keeps the other lines byte for byte, and refuses text that would not read back as the
 * same setting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "kit/win/ini.h"
#include "tests/support/file_bytes.h"

namespace {

// The process id in the folder name keeps parallel runs apart. The folder is made on each call, so
// the path can be written to at once.
std::wstring TempPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("kit_ini_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).wstring();
}

}  // namespace

TEST(Ini, ReadsAsTheProfileFunctionsDo) {
  struct Case {
    const char* text;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;  // "<none>" when the fallback comes back
  };
  // Among the rules shown: a header without its closing bracket does not end the current section,
  // the first of two equal keys wins, only the first equals sign splits a line, and an empty value
  // is a value and not the fallback.
  const Case cases[] = {
      {"[PLOCRInfo]\nchannel=20002\n", L"PLOCRInfo", L"channel", L"20002"},
      {"; written by hand\n[PLOCRInfo]\nchannel=20002\n", L"PLOCRInfo", L"channel", L"20002"},
      {"# note\n[PLOCRInfo]\n; old\nchannel=20002\n", L"PLOCRInfo", L"channel", L"20002"},
      {"[plocrinfo]\nCHANNEL=20002\n", L"PLOCRInfo", L"channel", L"20002"},
      {"  [ PLOCRInfo ]  \n  channel  =  20002 \t\n", L"PLOCRInfo", L"channel", L"20002"},
      {"[PLOCRInfo]\r\nchannel=20002\r\n", L"PLOCRInfo", L"channel", L"20002"},
      {"\xEF\xBB\xBF[PLOCRInfo]\nchannel=20002", L"PLOCRInfo", L"channel", L"20002"},
      {"[PLOCRInfo]\nthis line means nothing\n[broken\nchannel=20002\n", L"PLOCRInfo",
       L"channel", L"20002"},
      {"[PLOCRInfo]\nchannel=\n", L"PLOCRInfo", L"channel", L""},
      {"[PLOCRInfo]\nchannel=a=b\n", L"PLOCRInfo", L"channel", L"a=b"},
      {"[PLOCRInfo]\nchannel=1\nchannel=2\n", L"PLOCRInfo", L"channel", L"1"},
      {"[A]\nchannel=1\n[PLOCRInfo]\nchannel=2\n", L"PLOCRInfo", L"channel", L"2"},
      {"[名称]\n渠道=值\n", L"名称", L"渠道", L"值"},
      {"channel=1\n[PLOCRInfo]\n", L"PLOCRInfo", L"channel", L"<none>"},
      {"[PLOCRInfo]\n;channel=1\n", L"PLOCRInfo", L"channel", L"<none>"},
      {"[PLOCRInfo]\n=1\n", L"PLOCRInfo", L"", L"<none>"},
      {"", L"PLOCRInfo", L"channel", L"<none>"},
  };
  for (const Case& c : cases) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(std::filesystem::path(TempPath("read.ini")), std::ios::binary) << c.text;
    EXPECT_EQ(IniReadString(TempPath("read.ini"), c.section, c.key, L"<none>"), c.expected)
        << c.text;
  }
}

TEST(Ini, SkippedLinesAreCountedWithTheirSection) {
  const IniContent content = ParseIniText("junk\n[Settings]\nkey=1\nnot a setting\n[Other]\n[x\n");
  ASSERT_EQ(content.skipped.size(), 3u);
  EXPECT_EQ(content.skipped[0].number, 1);
  EXPECT_EQ(content.skipped[0].section, L"");
  EXPECT_EQ(content.skipped[1].number, 4);
  EXPECT_EQ(content.skipped[1].section, L"Settings");
  EXPECT_EQ(content.skipped[2].section, L"Other");
  EXPECT_TRUE(content.HasSection(L"settings"));
  EXPECT_FALSE(content.HasSection(L"Missing"));
}

TEST(Ini, UnreadableFileIsAnErrorNotAnEmptyFile) {
  std::string error;
  EXPECT_FALSE(ReadIniFile(TempPath("absent.ini"), error));
  EXPECT_NE(error.find("absent.ini"), std::string::npos);
  // A folder under the file's name exists but cannot be read as a file. It must give an error, and
  // a write must fail too instead of taking it for an empty file.
  std::filesystem::create_directories(std::filesystem::path(TempPath("folder.ini")));
  EXPECT_FALSE(ReadIniFile(TempPath("folder.ini"), error));
  EXPECT_FALSE(IniWriteString(TempPath("folder.ini"), L"A", L"k", L"v"));
}

TEST(Ini, MissingFileSectionOrKeyGivesTheFallback) {
  std::wstring path = TempPath("missing.ini");
  // Removes what an earlier run with the same process id may have left; the write below has to
  // create the file.
  std::filesystem::remove(std::filesystem::path(path));
  EXPECT_EQ(IniReadString(path, L"S", L"k", L"dflt"), L"dflt");
  ASSERT_TRUE(IniWriteString(path, L"S", L"k", L"v"));
  EXPECT_EQ(ReadFileBytes(std::filesystem::path(path)), "[S]\nk=v\n");
  EXPECT_EQ(IniReadString(path, L"S", L"other", L"dflt"), L"dflt");
  EXPECT_EQ(IniReadString(path, L"T", L"k", L"dflt"), L"dflt");
}

TEST(Ini, WriteKeepsEveryOtherLine) {
  std::wstring path = TempPath("keep.ini");
  std::ofstream(std::filesystem::path(path), std::ios::binary)
      << "; channel file\r\n[a]\r\nX = 1\r\nodd line\r\n\r\n[B]\r\ny=2\r\n";
  // Section and key match without case. The line keeps the file's spelling X but loses the spaces
  // around the equals sign.
  ASSERT_TRUE(IniWriteString(path, L"A", L"x", L"渠道"));
  // A new key goes right after the last setting of its section, before "odd line" and the blank
  // line. A new section goes to the end, and added lines take the file's CRLF endings.
  ASSERT_TRUE(IniWriteString(path, L"A", L"name", L"n"));
  ASSERT_TRUE(IniWriteString(path, L"C", L"z", L"3"));
  EXPECT_EQ(ReadFileBytes(std::filesystem::path(path)),
            "; channel file\r\n[a]\r\nX=\xE6\xB8\xA0\xE9\x81\x93\r\nname=n\r\nodd line\r\n\r\n"
            "[B]\r\ny=2\r\n[C]\r\nz=3\r\n");
  EXPECT_EQ(IniReadString(path, L"A", L"x", L""), L"渠道");
  EXPECT_EQ(IniReadString(path, L"b", L"Y", L""), L"2");
}

TEST(Ini, WriteRefusesTextThatWouldReadBackAsOtherLines) {
  std::wstring path = TempPath("refuse.ini");
  std::ofstream(std::filesystem::path(path), std::ios::binary) << "[A]\nk=1\n";
  // Each case would change meaning when read back. The first value would add a section [B], the
  // key "k=x" would read as key k with value "x=2", and ";k" would turn the line into a comment.
  const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
      {L"A", L"k", L"2\n[B]\nx=1"}, {L"A", L"k", L"2\r"}, {L"A]", L"k", L"2"},
      {L"A", L"k=x", L"2"},           {L"A", L"", L"2"},     {L"A", L";k", L"2"},
      {L"A", L"[k", L"2"},            {L"A\n", L"k", L"2"},
  };
  for (const auto& [section, key, value] : cases)
    EXPECT_FALSE(IniWriteString(path, section, key, value)) << section << " " << key;
  // Compared once after all the refusals, so none of them may have touched the file.
  EXPECT_EQ(ReadFileBytes(std::filesystem::path(path)), "[A]\nk=1\n");
  EXPECT_FALSE(IniWriteString(L"/nonexistent-folder/x.ini", L"A", L"k", L"v"));
}
