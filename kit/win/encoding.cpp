#include "kit/win/encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

const char* kWide = "WCHAR_T";

std::string LocaleCodeset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (!loc) return "UTF-8";
  std::string set = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  if (set.empty() || set == "ANSI_X3.4-1968" || set == "ASCII" || set == "US-ASCII") return "UTF-8";
  return set;
}

// A byte that is not valid in the narrow set stands in wide text for itself as a lone surrogate,
// so a file name of any bytes comes back to the same bytes.
constexpr wchar_t kEscapeFirst = 0xDC80;
constexpr wchar_t kEscapeLast = 0xDCFF;

bool IsEscape(wchar_t c) { return c >= kEscapeFirst && c <= kEscapeLast; }

// Converts with iconv; an input unit (one wide character, or one byte of narrow input) the
// conversion cannot take is replaced by what replace gives for it, and skipped.
template <typename Replace>
std::string Convert(const char* to, const char* from, const char* in, std::size_t inLen,
                    std::size_t unit, Replace replace) {
  std::string out;
  if (inLen == 0) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  char buffer[4096];
  char* src = const_cast<char*>(in);
  std::size_t left = inLen;
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: replace one unit and go on.
    const std::size_t skip = left < unit ? left : unit;
    out.append(replace(src, skip));
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = buffer;
  std::size_t room = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  iconv_close(cd);
  return out;
}

std::wstring ToWide(const std::string& bytes) {
  std::wstring w(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(w.data(), bytes.data(), w.size() * sizeof(wchar_t));
  return w;
}

std::string WideChar(wchar_t c) { return std::string(reinterpret_cast<const char*>(&c), sizeof c); }

wchar_t WideAt(const char* unit) {
  wchar_t c;
  std::memcpy(&c, unit, sizeof c);
  return c;
}

// Bytes from 0x80 up become their escape; others (only a broken set would refuse them) U+FFFD.
std::string EscapeByte(const char* byte, std::size_t) {
  const auto b = static_cast<unsigned char>(*byte);
  return WideChar(b >= 0x80 ? static_cast<wchar_t>(0xDC00 + b) : L'\xFFFD');
}

std::string ToNarrow(const char* to, std::wstring_view text, const std::string& unrepresentable,
                     bool escapesAsBytes, const std::string& escapeMark) {
  return Convert(to, kWide, reinterpret_cast<const char*>(text.data()),
                 text.size() * sizeof(wchar_t), sizeof(wchar_t),
                 [&](const char* unit, std::size_t size) {
                   if (size != sizeof(wchar_t)) return unrepresentable;
                   const wchar_t c = WideAt(unit);
                   if (!IsEscape(c)) return unrepresentable;
                   return escapesAsBytes ? std::string(1, static_cast<char>(c - 0xDC00)) : escapeMark;
                 });
}

std::wstring FromNarrow(const char* from, const char* bytes, std::size_t len) {
  return ToWide(Convert(kWide, from, bytes, len, 1, EscapeByte));
}

}  // namespace

const std::string& AnsiCodeset() {
  static const std::string set = LocaleCodeset();
  return set;
}

std::string WideToAnsi(std::wstring_view text) {
  static const std::string q = ToNarrow(AnsiCodeset().c_str(), L"?", "?", false, "?");
  return ToNarrow(AnsiCodeset().c_str(), text, q, true, {});
}

std::wstring AnsiToWide(const char* bytes, std::size_t len) {
  std::wstring w = FromNarrow(AnsiCodeset().c_str(), bytes, len);
  if (!w.empty() && w.front() == 0xFEFF) w.erase(0, 1);
  return w;
}

std::wstring AnsiToWide(const char* text) {
  if (!text) return {};
  return FromNarrow(AnsiCodeset().c_str(), text, std::strlen(text));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  utf8 = utf8.substr(0, utf8.find('\0'));
  return WideToAnsi(Utf8ToWide(utf8));
}

std::string AnsiToUtf8(std::string_view ansi) {
  return WideToUtf8(AnsiToWide(ansi.data(), ansi.size()));
}

std::string WideToUtf8(std::wstring_view text) {
  static const std::string mark = "\xEF\xBF\xBD";
  return ToNarrow("UTF-8", text, mark, false, mark);
}

std::wstring Utf8ToWide(std::string_view utf8) {
  return ToWide(Convert(kWide, "UTF-8", utf8.data(), utf8.size(), 1,
                        [](const char*, std::size_t) { return WideChar(L'\xFFFD'); }));
}
