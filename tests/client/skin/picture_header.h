// Sizes and frame counts read from the headers of PNG and GIF files.
#pragma once

#include <optional>
#include <string>

struct PictureSize {
  int width;
  int height;
};

// The pixel size of a PNG or GIF file; nothing for any other or a cut-short file.
std::optional<PictureSize> ReadPictureSize(const std::string& bytes);

// The number of frames of a GIF file; nothing when its block structure is broken.
std::optional<int> CountGifFrames(const std::string& bytes);
