#include "client/tasks/picture_check.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "kit/win/encoding.h"

namespace {

bool HasPictureExtension(const std::wstring& path) {
  static constexpr std::array<std::wstring_view, 7> kExtensions = {
      L".bmp", L".png", L".jpg", L".jpeg", L".gif", L".tif", L".tiff"};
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

int CheckPictureFile(const std::wstring& path) {
  if (!HasPictureExtension(path)) return PictureUnsupported;
  std::FILE* file = std::fopen(WideToAnsi(path).c_str(), "rb");
  if (!file) return PictureDamaged;
  unsigned char head[10] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  const bool readError = std::ferror(file) != 0 || (got == 0 && !std::feof(file));
  std::fclose(file);
  if (readError) return PictureDamaged;
  const bool picture = BeginsWith(head, "\xFF\xD8") || BeginsWith(head, "BM") ||
                       BeginsWith(head, "\x89PNG\r\n\x1A\n") || BeginsWith(head, "GIF89a") ||
                       BeginsWith(head, "GIF87a") || BeginsWith(head, "II") ||
                       BeginsWith(head, "MM");
  return picture ? PictureOk : PictureDamaged;
}
