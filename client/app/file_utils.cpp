/*
 * Searches folders for pictures in natural name order and formats file sizes and time stamps for
 * display. ScanFolderForPictures starts a Scan, which walks the tree depth first: each folder's
 * entries are gathered, filtered by IsPictureName, sorted by NaturalLess and then visited. One
 * Scan carries the count and the output list through the whole recursion, so the limits hold
 * across folders and not per folder.
 */
#include "client/app/file_utils.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "kit/win/encoding.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::wstring_view, 8> kPictureExtensions = {
    L".png", L".jpg", L".jpeg", L".bmp", L".gif", L".tif", L".tiff", L".pdf"};

// A scan of a whole disk stops counting here.
constexpr std::size_t kMostPicturesCounted = 1'000'000;

std::wstring Lowered(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// Compares two runs of digits by value (leading zeros ignored), shorter-valued first.
int CompareNumbers(std::wstring_view a, std::wstring_view b) {
  // "007" becomes "7" and "000" becomes empty, so zero ranks below every other number.
  const auto strip = [](std::wstring_view s) {
    const std::size_t first = s.find_first_not_of(L'0');
    return first == std::wstring_view::npos ? std::wstring_view() : s.substr(first);
  };
  const std::wstring_view x = strip(a), y = strip(b);
  // Without leading zeros the longer run is the larger number, and equal lengths compare digit by
  // digit. Nothing is converted to an integer, so long runs cannot overflow: "007" against "12" is
  // one digit against two, giving -1.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

// Walks both names together, taking digit runs as one unit. For "img2.png" and "img10.png" the
// letters match, then 2 against 10 gives a negative result, where a plain comparison would put
// "img10" first.
int CompareNatural(std::wstring_view a, std::wstring_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::iswdigit(a[i]) && std::iswdigit(b[j])) {
      std::size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && std::iswdigit(a[iEnd])) ++iEnd;
      while (jEnd < b.size() && std::iswdigit(b[jEnd])) ++jEnd;
      if (const int order = CompareNumbers(a.substr(i, iEnd - i), b.substr(j, jEnd - j))) return order;
      i = iEnd;
      j = jEnd;
      continue;
    }
    // A digit facing a non-digit also lands here and is compared by character code.
    const wchar_t x = static_cast<wchar_t>(std::towlower(a[i])), y = static_cast<wchar_t>(std::towlower(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // One name ran out first, and the shorter one sorts ahead.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

// paths belongs to the caller and is only appended to; found keeps rising after limit is reached.
struct Scan {
  std::vector<std::wstring>& paths;
  std::size_t limit;
  std::size_t found = 0;

  void Folder(const std::wstring& folder) {
    std::error_code error;
    fs::directory_iterator entries(WideToAnsi(folder), error);
    const std::wstring prefix = folder.ends_with(L'/') ? folder : folder + L"/";
    // Directory iteration has no defined order, so the names are collected and sorted before any
    // is visited.
    std::vector<std::pair<std::wstring, bool>> names;  // the name, and whether it is a folder
    // A read error in the middle ends this folder's listing, never the scan.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      const std::wstring name = AnsiToWide(entry.path().filename().c_str());
      std::error_code typeError;
      // symlink_status does not follow links, so a linked folder is not taken for a directory and
      // a link cycle cannot trap the recursion. The later status call does follow them, which lets
      // a link to a regular picture file count.
      const fs::file_status status = entry.symlink_status(typeError);
      if (typeError) continue;
      if (fs::is_directory(status)) names.emplace_back(name, true);
      else if (IsPictureName(name) && fs::is_regular_file(entry.status(typeError))) names.emplace_back(name, false);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return NaturalLess(a.first, b.first); });
    for (const auto& [name, isFolder] : names) {
      // The callers' loops meet the same test after this returns, so the whole recursion unwinds.
      if (found >= kMostPicturesCounted) return;
      if (isFolder) {
        Folder(prefix + name);
        continue;
      }
      // With a limit of 100 and 130 pictures, 100 paths are stored and 130 is returned.
      if (found < limit) paths.push_back(prefix + name);
      ++found;
    }
  }
};

}  // namespace

bool IsPictureName(const std::wstring& name) {
  // Only the part from the last dot counts: "scan.old.PNG" gives ".png".
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  const std::wstring extension = Lowered(std::wstring_view(name).substr(dot));
  for (std::wstring_view picture : kPictureExtensions)
    if (extension == picture) return true;
  return false;
}

bool NaturalLess(const std::wstring& a, const std::wstring& b) {
  const int order = CompareNatural(a, b);
  // "a01" and "a1" tie in natural order; the plain comparison then decides, so different names
  // always have a fixed order for the sort.
  return order != 0 ? order < 0 : a < b;
}

std::size_t ScanFolderForPictures(const std::wstring& folder, std::vector<std::wstring>& paths,
                                  std::size_t limit) {
  Scan scan{paths, limit};
  scan.Folder(folder);
  return scan.found;
}

double GetFileSizeBytes(const std::wstring& path) {
  struct stat info {};
  // Folders and devices also give 0, while a link is measured by its target.
  if (stat(WideToAnsi(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<double>(info.st_size);
}

std::wstring FormatSizeText(double bytes) {
  constexpr double kKilo = 1024.0;
  constexpr double kMega = kKilo * 1024;
  constexpr double kGiga = kMega * 1024;
  constexpr double kTera = kGiga * 1024;
  char text[64];
  // The comparisons are strict: 1536 bytes give "1.50KB", but exactly 1024 still give
  // "1024.00Byte".
  if (bytes > kTera)
    std::snprintf(text, sizeof text, "%0.2fTB", bytes / kTera);
  else if (bytes > kGiga)
    std::snprintf(text, sizeof text, "%0.2fGB", bytes / kGiga);
  else if (bytes > kMega)
    std::snprintf(text, sizeof text, "%0.2fMB", bytes / kMega);
  else if (bytes > kKilo)
    std::snprintf(text, sizeof text, "%0.2fKB", bytes / kKilo);
  else
    std::snprintf(text, sizeof text, "%0.2fByte", bytes);
  return AnsiToWide(text);
}

std::wstring MakeTimestampName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own structure, so no static buffer is shared between threads.
  localtime_r(&now, &local);
  char text[128];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return AnsiToWide(text, length);
}
