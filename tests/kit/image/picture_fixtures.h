#pragma once
// Small pictures made with FreeImage for the imaging tests, and a reader of JPEG frame headers.
#include <FreeImage.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

namespace fixtures {

// Colour of every pixel: a function of (x, y) returning 0xRRGGBB.
template <typename Colour>
inline bool SaveRgb(const std::string& path, FREE_IMAGE_FORMAT format, int width, int height,
                    Colour colour) {
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb = colour(x, y);
      row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(rgb >> 16);
      row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(rgb >> 8);
      row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(rgb);
    }
  }
  const bool saved = FreeImage_Save(format, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return saved;
}

// An 8-bit picture whose palette is either a grey ramp or 256 colours.
inline bool SavePalette(const std::string& path, FREE_IMAGE_FORMAT format, bool grey) {
  FIBITMAP* dib = FreeImage_Allocate(16, 16, 8);
  RGBQUAD* palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) {
    palette[i].rgbRed = static_cast<BYTE>(i);
    palette[i].rgbGreen = static_cast<BYTE>(grey ? i : 255 - i);
    palette[i].rgbBlue = static_cast<BYTE>(grey ? i : (i * 7) & 0xFF);
  }
  for (int y = 0; y < 16; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < 16; ++x) row[x] = static_cast<BYTE>(y * 16 + x);
  }
  const bool saved = FreeImage_Save(format, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return saved;
}

// A 32-bit PNG: fully transparent black except an opaque black square at (2..5, 2..5).
inline bool SaveTransparentPng(const std::string& path) {
  FIBITMAP* dib = FreeImage_Allocate(8, 8, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                     FI_RGBA_BLUE_MASK);
  for (int y = 0; y < 8; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, 7 - y);
    for (int x = 0; x < 8; ++x) {
      const bool ink = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      row[x * 4 + FI_RGBA_RED] = row[x * 4 + FI_RGBA_GREEN] = row[x * 4 + FI_RGBA_BLUE] = 0;
      row[x * 4 + FI_RGBA_ALPHA] = ink ? 255 : 0;
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return saved;
}

// A 32-bit BMP as most programs write an opaque one: alpha 0 everywhere, a black square at
// (2..5, 2..5) on white.
inline bool SaveOpaqueBmp32(const std::string& path) {
  FIBITMAP* dib = FreeImage_Allocate(8, 8, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                     FI_RGBA_BLUE_MASK);
  for (int y = 0; y < 8; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, 7 - y);
    for (int x = 0; x < 8; ++x) {
      const BYTE level = x >= 2 && x <= 5 && y >= 2 && y <= 5 ? 0 : 255;
      row[x * 4 + FI_RGBA_RED] = row[x * 4 + FI_RGBA_GREEN] = row[x * 4 + FI_RGBA_BLUE] = level;
      row[x * 4 + FI_RGBA_ALPHA] = 0;
    }
  }
  const bool saved = FreeImage_Save(FIF_BMP, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return saved;
}

// Whether every pixel of a picture file is (nearly) white, or it does not decode.
inline bool IsBlank(const std::string& path) {
  FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  if (!loaded) return true;
  FIBITMAP* dib = FreeImage_ConvertTo24Bits(loaded);
  FreeImage_Unload(loaded);
  if (!dib) return true;
  bool blank = true;
  for (unsigned y = 0; blank && y < FreeImage_GetHeight(dib); ++y) {
    const BYTE* row = FreeImage_GetScanLine(dib, static_cast<int>(y));
    for (unsigned x = 0; blank && x < FreeImage_GetWidth(dib) * 3; ++x) blank = row[x] >= 250;
  }
  FreeImage_Unload(dib);
  return blank;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What the frame header of a JPEG file says.
struct JpegFrame {
  bool found = false;
  int marker = 0;       // 0xC0 baseline, 0xC2 progressive, ...
  int components = 0;   // 1 grey, 3 colour
  int lumaSampling = 0; // 0x22 for 4:2:0, 0x11 for 4:4:4
  int width = 0;
  int height = 0;
};

inline JpegFrame ReadJpegFrame(const std::string& path) {
  const std::string b = ReadFileBytes(path);
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  JpegFrame frame;
  if (b.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return frame;
  std::size_t i = 2;
  while (i + 4 <= b.size() && at(i) == 0xFF) {
    const int marker = at(i + 1);
    const std::size_t length = at(i + 2) << 8 | at(i + 3);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (i + 11 > b.size()) return frame;
      frame.found = true;
      frame.marker = marker;
      frame.height = at(i + 5) << 8 | at(i + 6);
      frame.width = at(i + 7) << 8 | at(i + 8);
      frame.components = at(i + 9);
      frame.lumaSampling = at(i + 11);
      return frame;
    }
    i += 2 + length;
  }
  return frame;
}

}  // namespace fixtures
