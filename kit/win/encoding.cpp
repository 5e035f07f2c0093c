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

// Converts with iconv; an input sequence the target cannot hold becomes replacement and is skipped
// by unit (one wide character, or one byte of narrow input).
std::string Convert(const char* to, const char* from, const char* in, std::size_t inLen,
                    std::size_t unit, std::string_view replacement) {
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
    std::size_t skip = left < unit ? left : unit;
    src += skip;
    left -= skip;
    out.append(replacement);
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

std::string WideReplacement(const char* to) {
  const wchar_t q = L'?';
  return Convert(to, kWide, reinterpret_cast<const char*>(&q), sizeof q, sizeof q, "?");
}

std::string NarrowReplacementWide() {
  const wchar_t r = 0xFFFD;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace

const std::string& AnsiCodeset() {
  static const std::string set = LocaleCodeset();
  return set;
}

std::string WideToAnsi(std::wstring_view text) {
  static const std::string q = WideReplacement(AnsiCodeset().c_str());
  return Convert(AnsiCodeset().c_str(), kWide, reinterpret_cast<const char*>(text.data()),
                 text.size() * sizeof(wchar_t), sizeof(wchar_t), q);
}

std::wstring AnsiToWide(const char* bytes, std::size_t len) {
  static const std::string r = NarrowReplacementWide();
  std::wstring w = ToWide(Convert(kWide, AnsiCodeset().c_str(), bytes, len, 1, r));
  if (!w.empty() && w.front() == 0xFEFF) w.erase(0, 1);
  return w;
}

std::wstring AnsiToWide(const char* text) {
  static const std::string r = NarrowReplacementWide();
  if (!text) return {};
  return ToWide(Convert(kWide, AnsiCodeset().c_str(), text, std::strlen(text), 1, r));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  utf8 = utf8.substr(0, utf8.find('\0'));
  return WideToAnsi(Utf8ToWide(utf8));
}

std::string AnsiToUtf8(std::string_view ansi) {
  return WideToUtf8(AnsiToWide(ansi.data(), ansi.size()));
}

std::string WideToUtf8(std::wstring_view text) {
  return Convert("UTF-8", kWide, reinterpret_cast<const char*>(text.data()),
                 text.size() * sizeof(wchar_t), sizeof(wchar_t), "\xEF\xBF\xBD");
}

std::wstring Utf8ToWide(std::string_view utf8) {
  static const std::string r = NarrowReplacementWide();
  return ToWide(Convert(kWide, "UTF-8", utf8.data(), utf8.size(), 1, r));
}
