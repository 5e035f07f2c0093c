/*
 * Turns installed manual pages into lines of test text. Each public function only picks a folder,
 * a list of pages and a script; ManLines unzips the pages, strips the roff markup, keeps the lines
 * in that script, cuts them and takes an even sample. Nothing is random, so the same installed
 * pages give the same lines.
 */
#include "tests/services/accuracy/man_text.h"

#include <zlib.h>

#include <regex>
#include <stdexcept>

#include "kit/win/encoding.h"
#include "services/recognition/cjk_spacing.h"

namespace {

const std::vector<std::string> kPages = {"ls", "cp", "chmod", "date", "df", "du", "find", "sort", "tar", "grep"};
// The pages Debian has in Korean and French (man-db, psmisc, passwd, xz-utils).
const std::vector<std::string> kTranslatedPages = {"man", "apropos", "fuser", "killall", "pstree", "chfn", "xz"};

// What a line of the wanted text holds: CJK characters, Hangul, or neither.
enum class Script { kLatin, kCjk, kHangul };

std::string Unzipped(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + path + " (manpages-zh, coreutils)");
  std::string text;
  char chunk[65536];
  for (int n; (n = gzread(file, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  gzclose(file);
  return text;
}

// The running text of a roff page: requests and comments left out, font changes and escapes
// resolved; lines with escapes it does not know are left out.
std::vector<std::wstring> RunningText(const std::string& roff) {
  // Matches the forms \f[BI], \f(CW and \fB. The single character comes last, or \f[BI] would lose
  // only its start and leave "BI]" in the text.
  static const std::regex fonts(R"(\\f(\[[A-Z]*\]|\(..|.))");
  static const std::regex empties(R"(\\[,/&:%|^])");
  static const std::regex dashes(R"(\\-)");
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (start < roff.size()) {
    // A last line without a newline ends at the size of the text, and start then passes it and
    // ends the loop.
    std::size_t end = std::min(roff.find('\n', start), roff.size());
    std::string line = roff.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '.' || line[0] == '\'') continue;
    line = std::regex_replace(line, fonts, "");
    line = std::regex_replace(line, empties, "");
    line = std::regex_replace(line, dashes, "-");
    // Any backslash still here belongs to an escape the replacements above did not resolve.
    if (line.find('\\') != std::string::npos || line.find('\t') != std::string::npos) continue;
    lines.push_back(Utf8ToWide(line));
  }
  return lines;
}

bool IsHangul(wchar_t c) { return c >= 0xAC00 && c <= 0xD7AF; }

// The first Hangul or CJK character decides, so a Chinese line that begins with a Latin command
// name is still kCjk.
Script ScriptOf(const std::wstring& text) {
  for (wchar_t c : text) {
    if (IsHangul(c)) return Script::kHangul;
    if (IsCjkCharacter(static_cast<char32_t>(c))) return Script::kCjk;
  }
  return Script::kLatin;
}

// Pieces of at most maxChars characters; English ones end at a space.
std::vector<std::wstring> Pieces(const std::wstring& line, std::size_t maxChars, bool chinese) {
  std::vector<std::wstring> pieces;
  std::size_t begin = line.find_first_not_of(L' ');
  while (begin != std::wstring::npos && begin < line.size()) {
    std::size_t end = std::min(begin + maxChars, line.size());
    if (!chinese && end < line.size()) {
      // The search includes the position just past the limit, so words that fill it exactly stay
      // whole: "list the files" at 8 gives "list the" and "files".
      std::size_t space = line.rfind(L' ', end);
      // A word longer than the limit cannot be cut at a space, so the rest of the line is dropped.
      if (space == std::wstring::npos || space <= begin) break;
      end = space;
    }
    std::wstring piece = line.substr(begin, end - begin);
    while (!piece.empty() && piece.back() == L' ') piece.pop_back();
    pieces.push_back(piece);
    begin = line.find_first_not_of(L' ', end);
  }
  return pieces;
}

std::vector<std::string> ManLines(const std::string& folder, const std::vector<std::string>& pages, Script script,
                                  std::size_t count, std::size_t maxChars) {
  std::vector<std::wstring> all;
  for (const std::string& page : pages) {
    for (const std::wstring& line : RunningText(Unzipped(folder + page + ".1.gz"))) {
      if (script != ScriptOf(line)) continue;
      for (std::wstring& piece : Pieces(line, maxChars, script == Script::kCjk)) {
        // Keeps only pieces longer than half the limit, at least 9 characters for 16, so short
        // leftovers do not become lines.
        if (piece.size() * 2 > maxChars) all.push_back(std::move(piece));
      }
    }
  }
  if (all.size() < count) throw std::runtime_error("too few manual page lines in " + folder);
  std::vector<std::string> lines;
  // Spreads the picks over all pages: 1000 pieces and a count of 200 give the indices 0, 5, 10 up
  // to 995. The check above ensures that no index comes twice.
  for (std::size_t i = 0; i < count; ++i) lines.push_back(WideToUtf8(all[i * all.size() / count]));
  return lines;
}

}  // namespace

std::vector<std::string> ChineseManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/zh_CN/man1/", kPages, Script::kCjk, count, maxChars);
}

std::vector<std::string> EnglishManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/man1/", kPages, Script::kLatin, count, maxChars);
}

std::vector<std::string> TraditionalChineseManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/zh_TW/man1/", kPages, Script::kCjk, count, maxChars);
}

// Japanese is selected as kCjk, so its lines are cut at the exact length, without looking for a
// space.
std::vector<std::string> JapaneseManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/ja/man1/", kPages, Script::kCjk, count, maxChars);
}

std::vector<std::string> KoreanManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/ko/man1/", kTranslatedPages, Script::kHangul, count, maxChars);
}

// French and English are both kLatin; only the folder and the page list tell them apart.
std::vector<std::string> FrenchManLines(std::size_t count, std::size_t maxChars) {
  return ManLines("/usr/share/man/fr/man1/", kTranslatedPages, Script::kLatin, count, maxChars);
}
