#include "client/app/file_utils.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "kit/win/encoding.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::wstring_view, 7> kPictureExtensions = {
    L".png", L".jpg", L".jpeg", L".bmp", L".gif", L".tif", L".tiff"};

bool IsPictureName(const std::wstring& name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  const std::wstring_view extension = std::wstring_view(name).substr(dot);
  for (std::wstring_view picture : kPictureExtensions)
    if (extension == picture) return true;
  return false;
}

struct Scan {
  std::vector<std::wstring>& paths;
  std::size_t limit;
  std::size_t count = 0;
  bool found = false;
  bool full = false;

  void Folder(const std::wstring& folder) {
    std::error_code error;
    fs::directory_iterator entries(WideToAnsi(folder), error);
    const std::wstring prefix = folder.ends_with(L'/') ? folder : folder + L"/";
    // A read error in the middle ends this folder's listing, never the scan.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      const std::wstring name = AnsiToWide(entry.path().filename().c_str());
      std::error_code typeError;
      const fs::file_status status = entry.symlink_status(typeError);
      if (typeError) continue;
      if (fs::is_directory(status)) {
        Folder(prefix + name);
        if (count == limit) full = true;
        if (full) return;
      } else if (IsPictureName(name) && fs::is_regular_file(entry.status(typeError))) {
        found = true;
        if (count == limit) {
          full = true;
          return;
        }
        paths.push_back(prefix + name);
        ++count;
      }
    }
  }
};

}  // namespace

bool ScanFolderForPictures(const std::wstring& folder, std::vector<std::wstring>& paths,
                           std::size_t limit) {
  Scan scan{paths, limit};
  scan.Folder(folder);
  return scan.found;
}

double GetFileSizeBytes(const std::wstring& path) {
  struct stat info {};
  if (stat(WideToAnsi(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<double>(info.st_size);
}

std::wstring FormatSizeText(double bytes) {
  constexpr double kKilo = 1024.0;
  constexpr double kMega = kKilo * 1024;
  constexpr double kGiga = kMega * 1024;
  constexpr double kTera = kGiga * 1024;
  char text[64];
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
  localtime_r(&now, &local);
  char text[128];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
  return AnsiToWide(text, length);
}
