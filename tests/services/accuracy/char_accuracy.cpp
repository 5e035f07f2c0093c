/*
 * Measures how far read text is from drawn text. Both comparisons first reduce each side to one
 * normalised string, so layout is gone before errors are counted. CompareText then takes the edit
 * distance, while CompareCharacters weighs only how often each character occurs.
 */
#include "tests/services/accuracy/char_accuracy.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <numeric>

#include "kit/win/encoding.h"
#include "services/recognition/cjk_spacing.h"

namespace {

std::wstring Normalised(const std::vector<std::string>& lines) {
  std::wstring joined;
  for (const std::string& line : lines) joined += Utf8ToWide(line) + L"\n";
  std::wstring text;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (!std::iswspace(joined[i])) {
      text += joined[i];
      continue;
    }
    // A whole run of whitespace is judged at once by its two neighbours. "a ", "b" becomes "a b",
    // and a run at the start or end, such as the last newline, leaves nothing.
    std::size_t next = i;
    while (next < joined.size() && std::iswspace(joined[next])) ++next;
    bool cjkBeside = (!text.empty() && IsCjkCharacter(static_cast<char32_t>(text.back()))) ||
                     (next < joined.size() && IsCjkCharacter(static_cast<char32_t>(joined[next])));
    if (!text.empty() && next < joined.size() && !cjkBeside) text += L' ';
    i = next - 1;
  }
  return text;
}

std::size_t EditDistance(const std::wstring& a, const std::wstring& b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // row[j] still holds the previous row's value here, and diagonal the one left of it.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

CharErrors CompareText(const std::vector<std::string>& drawn,
                       const std::vector<std::string>& read) {
  std::wstring expected = Normalised(drawn);
  return {EditDistance(expected, Normalised(read)), expected.size()};
}

CharErrors CompareCharacters(const std::vector<std::string>& drawn,
                             const std::vector<std::string>& read) {
  std::wstring expected = Normalised(drawn);
  std::map<wchar_t, long> balance;  // drawn minus read, non-space characters
  for (wchar_t c : expected) balance[c] += c != L' ';
  for (wchar_t c : Normalised(read)) balance[c] -= c != L' ';
  std::size_t missing = 0, extra = 0;
  // A misread character is one missing and one extra, so the larger sum counts it once: "abc" read
  // as "abd" gives 1.
  for (const auto& [c, count] : balance) (count > 0 ? missing : extra) += std::labs(count);
  const auto spaces = static_cast<std::size_t>(std::count(expected.begin(), expected.end(), L' '));
  return {std::max(missing, extra), expected.size() - spaces};
}
