#pragma once
// Pictures as users have them, made at test time from pictures of text: phone photos with grain
// that defeats compression, deep and transparent PNGs, CMYK JPEGs, several-page TIFFs, animated
// GIFs, and PNGs larger than any screen.
#include <filesystem>
#include <string>
#include <vector>

namespace testpictures {

// A JPEG of width x height with the lines (fontPixels high) and random grain of +-grain on every
// channel, saved at quality.
bool PhonePhoto(const std::filesystem::path& path, int width, int height, const std::vector<std::string>& lines,
                int fontPixels, int grain, int quality);
// The text picture at source converted: "rgba16.png" 16 bits a channel with alpha, "rgb16.tif"
// 16 bits a channel, "cmyk.jpg" (Adobe's inverted inks) by the target's name.
bool Converted(const std::filesystem::path& source, const std::filesystem::path& target);
// A TIFF or GIF file of several pages or frames, one text picture each.
bool MultiPage(const std::vector<std::filesystem::path>& pages, const std::filesystem::path& target);
// An 8-bit grey PNG of width x height, white with a black band every 100 rows, written row by
// row.
bool HugePng(const std::filesystem::path& path, int width, int height);

// A PNG whose header claims width x height but whose data holds one row.
bool ClaimingPng(const std::filesystem::path& path, int width, int height);

}  // namespace testpictures
