#pragma once
// The pixel size a picture file's header claims, read without decoding any pixel.
#include <optional>
#include <string>

struct PixelSize {
  int width = 0;
  int height = 0;
};

// Through the decoder's header-only load where it has one, else (GIF) from the first frame's
// descriptor; nothing when neither can tell.
std::optional<PixelSize> ReadHeaderSize(const std::string& path, int formatId);
