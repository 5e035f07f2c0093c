#include "kit/image/header_size.h"

#include <fstream>

#include "kit/image/image.h"

namespace {

// GIF: after the screen descriptor (and its colour table) come extension blocks, then the first
// image descriptor, whose width and height the decoder allocates.
std::optional<PixelSize> GifFrameSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto byte = [&in]() -> int { return in.get(); };
  auto word = [&]() { const int low = byte(); const int high = byte(); return low | high << 8; };
  char signature[6];
  if (!in.read(signature, sizeof signature) || std::string(signature, 3) != "GIF") return std::nullopt;
  word();
  word();
  const int flags = byte();
  byte();
  byte();
  if (flags & 0x80) in.ignore(3 << ((flags & 7) + 1));
  for (int block = byte(); in; block = byte()) {
    if (block == 0x2C) {
      word();
      word();
      const int width = word();
      const int height = word();
      if (!in) return std::nullopt;
      return PixelSize{width, height};
    }
    if (block != 0x21) return std::nullopt;
    byte();  // the extension's label
    for (int size = byte(); in && size > 0; size = byte()) in.ignore(size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> ReadHeaderSize(const std::string& path, int formatId) {
  Image header;
  if (header.LoadHeader(path, formatId)) return PixelSize{header.Width(), header.Height()};
  if (DetectImageFormat(path) == FIF_GIF) return GifFrameSize(path);
  return std::nullopt;
}
