/*
 * Reads and changes INI files held as UTF-8 text. Reading and writing share ClassifyLine for what
 * a line means and SameName for comparing names without regard to case. Reading parses the whole
 * file anew on each call. Writing works on the raw lines instead of the parsed content, so that
 * comments, blank lines and unreadable lines survive, and then replaces the file in one step.
 */
#include "kit/win/ini.h"

#include <glib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwctype>

#include "kit/win/encoding.h"

namespace {

// One line of the file as the profile rules see it.
struct IniLine {
  // kOther is a line with text that fits no rule, such as "[abc" or "=x"; it ends up in the
  // skipped list, while comments count as kBlank.
  enum Kind { kBlank, kSection, kKey, kOther } kind = kBlank;
  std::string name;   // section or key name, trimmed
  std::string value;  // trimmed
};

// Carriage return counts as blank, which is how files with CRLF line ends parse without a case of
// their own. The result points into the caller's text.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Only the first "=" divides a key line: " Path = a=b " gives the name "Path" and the value "a=b".
// Quotes and a ";" inside a value stay part of it.
IniLine ClassifyLine(std::string_view raw) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') return {};
  if (line.front() == '[') {
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return {IniLine::kOther};
    // Text after the bracket is ignored, and "[]" is a section with an empty name.
    return {IniLine::kSection, std::string(Trim(line.substr(1, close - 1)))};
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {IniLine::kOther};
  const std::string_view name = Trim(line.substr(0, equals));
  if (name.empty()) return {IniLine::kOther};
  return {IniLine::kKey, std::string(name), std::string(Trim(line.substr(equals + 1)))};
}

// towlower follows the program's LC_CTYPE locale, so which letters beyond ASCII match depends on
// it.
std::wstring Lower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

bool SameName(const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }

// The file's bytes; nothing when it cannot be read, missing set when it does not exist.
std::optional<std::string> ReadBytes(const std::wstring& path, bool& missing, std::string& error) {
  const std::string narrow = WideToAnsi(path);
  missing = false;
  const int file = open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    missing = errno == ENOENT;
    error = "cannot open " + narrow + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char block[16384];
  ssize_t got = 0;
  while ((got = read(file, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(got));
  // Kept before close, which may overwrite errno.
  const int readError = errno;
  close(file);
  if (got < 0) {
    error = "cannot read " + narrow + ": " + std::strerror(readError);
    return std::nullopt;
  }
  return bytes;
}

// Text that ends in a line break yields a last empty line: "a\nb\n" gives "a", "b" and "". Empty
// text gives one empty line. The views keep a "\r" and are valid only as long as the text lives.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// Left in place, the UTF-8 byte order mark would hide a "[" at the start of the first line.
std::string_view WithoutMark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace

bool IniContent::HasSection(const std::wstring& section) const {
  for (const std::wstring& s : sections)
    if (SameName(s, section)) return true;
  return false;
}

// An empty section name asks for the lines skipped before the first section.
std::vector<int> IniContent::SkippedIn(const std::wstring& section) const {
  std::vector<int> numbers;
  for (const IniSkippedLine& line : skipped)
    if (SameName(line.section, section)) numbers.push_back(line.number);
  return numbers;
}

// The first match wins when a key is repeated. Sections of the same name act as one, since entries
// carry only the name.
std::optional<std::wstring> IniContent::Find(const std::wstring& section,
                                             const std::wstring& key) const {
  for (const IniEntry& entry : entries)
    if (SameName(entry.section, section) && SameName(entry.key, key)) return entry.value;
  return std::nullopt;
}

IniContent ParseIniText(std::string_view text) {
  IniContent content;
  std::wstring section;
  bool inSection = false;
  int number = 0;
  for (std::string_view raw : SplitLines(WithoutMark(text))) {
    ++number;
    IniLine line = ClassifyLine(raw);
    switch (line.kind) {
      case IniLine::kBlank: break;
      case IniLine::kSection:
        section = Utf8ToWide(line.name);
        inSection = true;
        content.sections.push_back(section);
        break;
      case IniLine::kKey:
        // A key before the first section belongs to none, so no one can ask for it.
        if (inSection)
          content.entries.push_back({section, Utf8ToWide(line.name), Utf8ToWide(line.value)});
        else
          content.skipped.push_back({number, {}});
        break;
      case IniLine::kOther: content.skipped.push_back({number, inSection ? section : L""}); break;
    }
  }
  return content;
}

std::optional<IniContent> ReadIniFile(const std::wstring& path, std::string& error) {
  bool missing = false;
  std::optional<std::string> bytes = ReadBytes(path, missing, error);
  if (!bytes) return std::nullopt;
  return ParseIniText(*bytes);
}

// The fallback stands in for an unreadable file as well as for an absent key; a key present with
// nothing after its "=" gives an empty string.
std::wstring IniReadString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& fallback) {
  std::string ignored;
  std::optional<IniContent> content = ReadIniFile(path, ignored);
  if (!content) return fallback;
  return content->Find(section, key).value_or(fallback);
}

bool IniWriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                    const std::wstring& value) {
  // Text that would read back as other lines, sections or keys is refused, never written.
  const auto breaksLine = [](const std::wstring& text) {
    return text.find_first_of(L"\r\n") != std::wstring::npos;
  };
  // The last test classifies the key as a line of its own, so a blank key or one such as ";x" or
  // "[x" is turned down.
  if (breaksLine(section) || breaksLine(key) || breaksLine(value) ||
      section.find(L']') != std::wstring::npos || key.find(L'=') != std::wstring::npos ||
      ClassifyLine(WideToUtf8(key) + "=").kind != IniLine::kKey)
    return false;
  bool missing = false;
  std::string error;
  std::optional<std::string> bytes = ReadBytes(path, missing, error);
  // A file that does not exist starts out empty. Any other read failure must stop here, or the
  // rewrite would replace contents that were never seen.
  if (!bytes && !missing) return false;
  const std::string text = bytes.value_or(std::string());
  std::vector<std::string_view> lines = SplitLines(text);
  // Without this each write would add an empty line at the end, as append closes every line
  // itself. Only one is dropped, so blank lines of the file's own stay.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line break

  // Where the key's line is, or where a new one goes: after the section's last key.
  std::optional<std::size_t> keyLine, insertAt;
  bool inSection = false;
  // With the lines "[A]", "x=1", "" and "[B]", a new key for A has insertAt go from 1 to 2, so it
  // lands under "x=1" and before the blank line.
  for (std::size_t i = 0; i < lines.size() && !keyLine; ++i) {
    const IniLine line = ClassifyLine(lines[i]);
    if (line.kind == IniLine::kSection) {
      // The search ends at the next header, so of several sections with the same name only the
      // first is changed.
      if (inSection) break;
      inSection = SameName(Utf8ToWide(line.name), section);
      if (inSection) insertAt = i + 1;
    } else if (inSection && line.kind == IniLine::kKey) {
      if (SameName(Utf8ToWide(line.name), key))
        keyLine = i;
      else
        insertAt = i + 1;
    }
  }
  std::string out;
  const auto append = [&out](std::string_view line) {
    out.append(line);
    out += '\n';
  };
  // New lines end like the file's first line.
  const std::string eol = !lines.empty() && lines.front().ends_with('\r') ? "\r" : "";
  // eol holds at most the "\r"; append adds the "\n".
  const std::string entry = WideToUtf8(key) + "=" + WideToUtf8(value) + eol;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (keyLine && i == *keyLine) {
      // The file's own spelling of the name and its line ending stay.
      const IniLine old = ClassifyLine(lines[i]);
      append(old.name + "=" + WideToUtf8(value) + (lines[i].ends_with('\r') ? "\r" : ""));
      continue;
    }
    if (!keyLine && insertAt && i == *insertAt) append(entry);
    append(lines[i]);
  }
  // The loop never reaches an insertion point behind the last line, so that case is handled here.
  if (!keyLine && insertAt && *insertAt == lines.size()) append(entry);
  // insertAt is set as soon as the section's header is met; unset, the section is new and goes to
  // the end of the file.
  if (!insertAt) {
    append("[" + WideToUtf8(section) + "]" + eol);
    append(entry);
  }
  // Replaced whole, so a failed write never leaves half a file.
  return g_file_set_contents(WideToAnsi(path).c_str(), out.data(),
                             static_cast<gssize>(out.size()), nullptr);
}
