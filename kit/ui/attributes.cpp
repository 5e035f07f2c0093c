/*
 * Turns the text of layout attributes into colours, numbers, rectangles, sizes and name-value
 * pairs. The parsers report no errors: reading stops at text they cannot use and the result holds
 * what came before it, or zero or false. ParseRect and ParseSize only fix the length of what
 * ParseInts collects.
 */
#include "kit/ui/attributes.h"

#include <cwchar>
#include <cwctype>

namespace kitui {

DWORD ParseColor(const std::wstring& value) {
  std::wstring v = value;
  while (!v.empty() && std::iswspace(v.front())) v.erase(0, 1);
  if (v.empty() || v[0] != L'#') return 0;
  wchar_t* end = nullptr;
  unsigned long c = std::wcstoul(v.c_str() + 1, &end, 16);
  const std::size_t digits = static_cast<std::size_t>(end - (v.c_str() + 1));
  // "#336699" becomes 0xFF336699, while the eight digits of "#80336699" bring their own alpha.
  if (digits <= 6) c |= 0xFF000000ul;
  return static_cast<DWORD>(c);
}

bool ParseBool(const std::wstring& value) { return value == L"true" || value == L"1" || value == L"TRUE" || value == L"True"; }

int ParseInt(const std::wstring& value) { return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)); }

std::vector<int> ParseInts(const std::wstring& value) {
  std::vector<int> out;
  const wchar_t* p = value.c_str();
  while (*p) {
    while (*p && (std::iswspace(*p) || *p == L',')) ++p;
    if (!*p) break;
    wchar_t* end = nullptr;
    long n = std::wcstol(p, &end, 10);
    // Nothing was consumed, so p would never advance; "4, 8, x" yields 4 and 8.
    if (end == p) break;
    out.push_back(static_cast<int>(n));
    p = end;
  }
  return out;
}

RECT ParseRect(const std::wstring& value) {
  std::vector<int> v = ParseInts(value);
  // Pads with zeros and drops extras: "1,2" gives {1, 2, 0, 0}.
  v.resize(4, 0);
  return {v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(const std::wstring& value) {
  std::vector<int> v = ParseInts(value);
  v.resize(2, 0);
  return {v[0], v[1]};
}

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& list) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && std::iswspace(list[i])) ++i;
    std::size_t eq = list.find(L'=', i);
    if (eq == std::wstring::npos) break;
    std::wstring name = list.substr(i, eq - i);
    while (!name.empty() && std::iswspace(name.back())) name.pop_back();
    i = eq + 1;
    while (i < list.size() && std::iswspace(list[i])) ++i;
    if (i >= list.size()) break;
    const wchar_t quote = list[i];
    if (quote != L'"' && quote != L'\'') break;
    // Only the opening kind of quote closes the value, so a double-quoted one may contain an
    // apostrophe. A malformed pair ends the parse, keeping the earlier pairs.
    std::size_t close = list.find(quote, i + 1);
    if (close == std::wstring::npos) break;
    out.emplace_back(name, list.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return out;
}

}  // namespace kitui
