#pragma once
// INI files read as the Windows profile functions read them: section and key names without case,
// ";" and "#" comment lines, blanks around names and values trimmed, a line that is not
// understood skipped (never the whole file). Written as plain key=value text (UTF-8) that keeps
// the file's other lines.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IniEntry {
  std::wstring section;
  std::wstring key;
  std::wstring value;
};

// A line that is neither blank, a comment, a section nor key=value.
struct IniSkippedLine {
  int number = 0;        // from 1
  std::wstring section;  // the section it stands in; empty before the first one
};

struct IniContent {
  std::vector<std::wstring> sections;  // as spelled in the file, in file order
  std::vector<IniEntry> entries;       // in file order
  std::vector<IniSkippedLine> skipped;

  bool HasSection(const std::wstring& section) const;
  // Numbers of the skipped lines standing in the section.
  std::vector<int> SkippedIn(const std::wstring& section) const;
  // The first value of the key in the section; nothing when either is missing.
  std::optional<std::wstring> Find(const std::wstring& section, const std::wstring& key) const;
};

// Parses INI text (UTF-8; a leading byte order mark is dropped).
IniContent ParseIniText(std::string_view text);
// Reads and parses a file; nothing, with a one-line reason, when it cannot be read.
std::optional<IniContent> ReadIniFile(const std::wstring& path, std::string& error);

// The key's value, or fallback when the file, section or key is missing or unreadable.
std::wstring IniReadString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& fallback);
// Sets the key, keeping the rest of the file; creates the file when missing. False when the
// file exists but cannot be read (it is left as it is) or cannot be written, and for text that
// would not read back as this one key: a line break anywhere, "]" in the section, "=" in the key,
// a key that is blank or begins like a comment or a section.
bool IniWriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                    const std::wstring& value);
