/*
 * Makes picture files for tests: a noisy photo of text, conversions to deep colour or CMYK,
 * multi-page files, and PNGs that are very large or only say so. FreeImage does the loading and
 * most of the saving, with bitmaps held by a scope guard; libjpeg and libpng are used directly for
 * the CMYK and the large pictures. Failures are reported as false, and a file already begun may
 * then remain at the target.
 */
#include "tests/support/test_pictures.h"

#include <FreeImage.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "tests/support/text_picture.h"

namespace testpictures {

namespace {

namespace fs = std::filesystem;

// Owns the bitmap it is given, null included, and unloads it at the end of the scope. It must not
// be copied, as both copies would unload the same bitmap.
struct Dib {
  explicit Dib(FIBITMAP* d) : dib(d) {}
  ~Dib() {
    if (dib) FreeImage_Unload(dib);
  }
  FIBITMAP* dib;
};

// The result is the caller's to unload, or null on failure. Callers rely on its three bytes a
// pixel.
FIBITMAP* LoadRgb(const fs::path& path) {
  Dib loaded(FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0));
  return loaded.dib ? FreeImage_ConvertTo24Bits(loaded.dib) : nullptr;
}

bool SaveCmykJpeg(FIBITMAP* rgb, const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  const int width = static_cast<int>(FreeImage_GetWidth(rgb)), height = static_cast<int>(FreeImage_GetHeight(rgb));
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first. They would store CMYK as it is,
  // so the change to YCCK has to come after them.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_YCCK);
  jpeg_set_quality(&info, 95, TRUE);
  info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    const BYTE* src = FreeImage_GetScanLine(rgb, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const int r = src[x * 3 + FI_RGBA_RED], g = src[x * 3 + FI_RGBA_GREEN], b = src[x * 3 + FI_RGBA_BLUE];
      // The black ink is what the brightest channel lacks, and the other inks are shares of the
      // rest. For r, g, b of 200, 100, 50: k is 55 and scale 200, so the row gets 255, 128, 64,
      // 200. Pure black has scale 0, which the conditions below keep from being a divisor.
      const int k = 255 - std::max({r, g, b});
      const int scale = 255 - k;
      // Inverted inks, as Adobe writes them: 255 means none.
      row[x * 4 + 0] = static_cast<JSAMPLE>(255 - (scale ? (scale - r) * 255 / scale : 0));
      row[x * 4 + 1] = static_cast<JSAMPLE>(255 - (scale ? (scale - g) * 255 / scale : 0));
      row[x * 4 + 2] = static_cast<JSAMPLE>(255 - (scale ? (scale - b) * 255 / scale : 0));
      row[x * 4 + 3] = static_cast<JSAMPLE>(255 - k);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

}  // namespace

// Renders the lines to a temporary PNG beside the target, loads it, adds noise to every channel
// and saves the result as JPEG.
bool PhonePhoto(const fs::path& path, int width, int height, const std::vector<std::string>& lines, int fontPixels,
                int grain, int quality) {
  const fs::path text = path.string() + ".text.png";
  TextPictureOptions options;
  options.fontPixels = fontPixels;
  options.margin = fontPixels;
  options.lineGap = fontPixels / 2;
  options.minWidth = width;
  options.minHeight = height;
  if (!RenderTextPicture(text, lines, options)) return false;
  Dib rgb(LoadRgb(text));
  // Done before the check, so the temporary file goes even when it could not be loaded.
  fs::remove(text);
  if (!rgb.dib) return false;
  // A fixed start gives the same noise on every run.
  std::uint32_t seed = 12345;
  const unsigned w = FreeImage_GetWidth(rgb.dib), h = FreeImage_GetHeight(rgb.dib);
  for (unsigned y = 0; y < h; ++y) {
    BYTE* row = FreeImage_GetScanLine(rgb.dib, static_cast<int>(y));
    for (unsigned i = 0; i < w * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The generator's top byte is brought into -grain to grain: with grain 6, a byte of 200
      // gives 200 % 13 - 6, which is -1. A grain of 0 changes nothing.
      const int value = row[i] + static_cast<int>(seed >> 24) % (2 * grain + 1) - grain;
      row[i] = static_cast<BYTE>(std::clamp(value, 0, 255));
    }
  }
  return FreeImage_Save(FIF_JPEG, rgb.dib, path.c_str(), quality);
}

// The target's file name selects the result: "cmyk" in it wins, then "rgba16" adds an alpha
// channel, and any other name gives 16 bits a channel without alpha. For the deep pictures the
// extension sets the file format.
bool Converted(const fs::path& source, const fs::path& target) {
  Dib rgb(LoadRgb(source));
  if (!rgb.dib) return false;
  const std::string name = target.filename().string();
  if (name.find("cmyk") != std::string::npos) return SaveCmykJpeg(rgb.dib, target);
  const bool alpha = name.find("rgba16") != std::string::npos;
  Dib deep(FreeImage_ConvertToType(rgb.dib, alpha ? FIT_RGBA16 : FIT_RGB16));
  if (!deep.dib) return false;
  return FreeImage_Save(FreeImage_GetFIFFromFilename(target.c_str()), deep.dib, target.c_str(), 0);
}

bool MultiPage(const std::vector<fs::path>& pages, const fs::path& target) {
  const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(target.c_str());
  FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(format, target.c_str(), TRUE, FALSE, TRUE, 0);
  if (!multi) return false;
  bool ok = true;
  for (const fs::path& page : pages) {
    Dib rgb(LoadRgb(page));
    // A GIF frame has at most 256 colours, so the page is reduced first; other formats take the
    // 24-bit page.
    Dib frame(rgb.dib && format == FIF_GIF ? FreeImage_ColorQuantize(rgb.dib, FIQ_WUQUANT) : nullptr);
    FIBITMAP* added = format == FIF_GIF ? frame.dib : rgb.dib;
    // One page that fails makes the result false, but the loop goes on with the rest.
    ok = ok && added;
    if (added) FreeImage_AppendPage(multi, added);
  }
  // The close stands before && so that it happens even when a page failed.
  return FreeImage_CloseMultiBitmap(multi, 0) && ok;
}

// Writes row by row from two prepared rows, so the memory for pixels depends on the width alone.
// Rows 0 to 9, 100 to 109 and so on are black, the others white.
bool HugePng(const fs::path& path, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to here, so this stands before the calls that write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> white(width, 255), black(width, 0);
  for (int y = 0; y < height; ++y) png_write_row(png, (y % 100) < 10 ? black.data() : white.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Writes a valid picture one row high, then changes the height in its header, so a small file
// announces a large picture. The height goes in high byte first: 70000 becomes the bytes 0, 1, 17,
// 112.
bool ClaimingPng(const fs::path& path, int width, int height) {
  if (!HugePng(path, width, 1)) return false;
  std::string bytes;
  {
    // The block closes the file before it is opened again for writing.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // IHDR's height at bytes 20 to 23, then its CRC, which decoders check.
  for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  // The checksum covers the chunk's 4 type bytes and 13 data bytes, 12 to 28, so it is computed
  // after the height has changed and stored right behind them.
  const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out << bytes);
}

}  // namespace testpictures
