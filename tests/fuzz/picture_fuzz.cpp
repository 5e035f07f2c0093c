// Pictures as the batch takes them: the check, then the JPEG sent for recognition. The first
// byte picks the file's extension, the rest is its content.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "client/imaging/picture_prep.h"
#include "client/tasks/picture_check.h"
#include "kit/win/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".png", ".jpg", ".bmp", ".gif", ".tif"};
  static const std::string folder = "/tmp/pelorn-picture-fuzz-" + std::to_string(getpid());
  static const bool made = std::filesystem::create_directories(folder) || true;
  (void)made;
  const std::string picture = folder + "/input" + kExtensions[data[0] % 5];
  std::FILE* file = std::fopen(picture.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  const std::wstring path = AnsiToWide(picture.c_str());
  if (CheckPictureFile(path) == PictureCheck::kOk)
    ConvertPictureToJpeg(100, path, AnsiToWide((folder + "/output.jpg").c_str()));
  std::remove(picture.c_str());
  return 0;
}
