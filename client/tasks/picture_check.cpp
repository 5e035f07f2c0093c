/*
 * Decides whether a chosen file may go on to recognition, in two stages. The extension is tested
 * first, without touching the disk; only then is the file opened and its first bytes matched
 * against the known signatures.
 */
#include "client/tasks/picture_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "kit/win/encoding.h"

namespace {

bool HasPictureExtension(const std::wstring& path) {
  static constexpr std::array<std::wstring_view, 8> kExtensions = {
      L".bmp", L".png", L".jpg", L".jpeg", L".gif", L".tif", L".tiff", L".pdf"};
  // Searches the whole path, so a dot in a folder name can be found: "/a.b/scan" yields ".b/scan",
  // which matches nothing.
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring extension = path.substr(dot);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  for (std::wstring_view known : kExtensions)
    if (extension == known) return true;
  return false;
}

bool BeginsWith(const unsigned char* head, std::string_view signature) {
  return std::memcmp(head, signature.data(), signature.size()) == 0;
}

}  // namespace

PictureCheck CheckPictureFile(const std::wstring& path) {
  if (!HasPictureExtension(path)) return PictureCheck::kUnsupported;
  // Opened without waiting, so a FIFO or device named like a picture cannot hold the caller;
  // only a regular file is read.
  const int file = open(WideToAnsi(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return PictureCheck::kDamaged;
  struct stat info {};
  // Zero-filled and longer than the longest signature, the 8 bytes of PNG, so BeginsWith compares
  // defined bytes even when the file is shorter.
  unsigned char head[10] = {};
  const bool regular = fstat(file, &info) == 0 && S_ISREG(info.st_mode);
  const ssize_t got = regular ? read(file, head, sizeof head) : -1;
  close(file);
  // An empty file reads 0 bytes, passes here and then matches no signature.
  if (got < 0) return PictureCheck::kDamaged;
  const bool picture = BeginsWith(head, "\xFF\xD8") || BeginsWith(head, "BM") ||
                       BeginsWith(head, "\x89PNG\r\n\x1A\n") || BeginsWith(head, "GIF89a") ||
                       BeginsWith(head, "GIF87a") || BeginsWith(head, "II") ||
                       BeginsWith(head, "MM") || BeginsWith(head, "%PDF-");
  return picture ? PictureCheck::kOk : PictureCheck::kDamaged;
}
