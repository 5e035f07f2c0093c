/*
 * Turns a picture file into a bitmap within the caller's limits, with the source size, page count
 * and a status. JPEG is shrunk inside libjpeg and PNG is averaged in blocks as libpng delivers
 * rows; interlaced PNG and the other formats are decoded whole. Each decoded bitmap then passes
 * through Standardise, which settles the pixel layout and does whatever shrinking is left, and the
 * status becomes kOk only after that succeeds. Both libraries report errors by a long jump back
 * into the decoding function, where the bitmap and the library's structures are released.
 */
#include "kit/image/scaled_decode.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/image/header_size.h"

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// The sides are taken as long long so that the product cannot overflow an int: 50000 x 50000 is
// already 2.5 billion.
bool Fits(long long width, long long height, const DecodeLimits& limits) {
  return width * height <= limits.maxPixels && width <= limits.maxSide && height <= limits.maxSide;
}

// The size a copy within the limits has; the source's own when it fits.
void FittedSize(int width, int height, const DecodeLimits& limits, int& outWidth, int& outHeight) {
  // Area grows with the square of the scale, hence the root: 4000 x 1000 with maxPixels 1000000
  // gives 0.5. A maxSide of 1000 then lowers it to 0.25, for a copy of 1000 x 250.
  double scale = std::min(1.0, std::sqrt(static_cast<double>(limits.maxPixels) / (static_cast<double>(width) * height)));
  scale = std::min({scale, static_cast<double>(limits.maxSide) / width, static_cast<double>(limits.maxSide) / height});
  // Rounding down keeps the copy within the limits; the floor of 1 saves very thin pictures, as
  // 10000 x 2 at 0.1 would otherwise have no height.
  outWidth = std::max(1, static_cast<int>(width * scale));
  outHeight = std::max(1, static_cast<int>(height * scale));
}

// Brings a decoded bitmap to 8-bit grey, 24 or 32 bits, then within the limits.
bool Standardise(Image& image, const DecodeLimits& limits) {
  // Borrowed from image, so it must not be used once image has been assigned a converted bitmap;
  // the later steps ask for Bitmap() again.
  FIBITMAP* dib = image.Bitmap();
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  if (type == FIT_RGB16 || type == FIT_RGBA16 || type == FIT_RGBF || type == FIT_RGBAF) {
    const bool alpha = type == FIT_RGBA16 || type == FIT_RGBAF;
    image = Image(alpha ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib));
  } else if (type != FIT_BITMAP) {
    // Single-channel types such as 16-bit grey: TRUE stretches the range of values found to
    // 0..255.
    image = Image(FreeImage_ConvertToStandardType(dib, TRUE));
  } else if (FreeImage_GetBPP(dib) < 8 || (FreeImage_GetBPP(dib) == 8 && !image.IsGrayScale()) ||
             FreeImage_GetBPP(dib) == 16) {
    // Palette pictures with colours, those under 8 bits and 16-bit ones are widened, with an alpha
    // channel only if something may be transparent. 24 and 32 bits pass unchanged.
    image = Image(image.HasTransparency() ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib));
  }
  if (!image.IsValid()) return false;
  // A grey palette may run from white to black or in another order; after this a pixel's index is
  // its brightness.
  if (FreeImage_GetBPP(image.Bitmap()) == 8 && FreeImage_GetColorType(image.Bitmap()) != FIC_MINISBLACK)
    image = Image(FreeImage_ConvertToGreyscale(image.Bitmap()));
  if (!image.IsValid()) return false;
  if (Fits(image.Width(), image.Height(), limits)) return true;
  int width = 0, height = 0;
  FittedSize(image.Width(), image.Height(), limits, width, height);
  image = Image(FreeImage_Rescale(image.Bitmap(), width, height, FILTER_BOX));
  return image.IsValid();
}

// manager must stay the first member: the error handler gets a pointer to it and casts that back
// to the whole JpegError to find the jump target.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Decodes with the largest of the decoder's eighths scales that fits; CMYK laid out as RGB.
FIBITMAP* DecodeJpeg(std::FILE* file, const DecodeLimits& limits, int& width, int& height, bool& tooLarge) {
  jpeg_decompress_struct info {};
  JpegError error {};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
  };
  // The library's own handler would print warnings to standard error.
  error.manager.output_message = [](j_common_ptr) {};
  // Volatile because it is assigned after setjmp and read after the jump; a copy kept in a
  // register could be stale there and the bitmap would leak.
  FIBITMAP* volatile dib = nullptr;
  std::vector<JSAMPLE> cmykRow;
  if (setjmp(error.jump)) {
    if (dib) FreeImage_Unload(dib);
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  // The size is already stored for the caller, so a refused picture can still be reported with its
  // dimensions.
  if (static_cast<long long>(width) * height > limits.streamedPixels) {
    tooLarge = true;
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  // libjpeg turns YCCK into CMYK but not into RGB, so both take the CMYK route and are converted
  // below. The others arrive in FreeImage's byte order and go straight into the bitmap's rows.
  info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  if (limits.fast) {
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
  }
  info.scale_denom = 8;
  // Tries 8/8, 7/8 and so on: 6000 x 4000 with maxPixels 6000000 stops at 4/8, 3000 x 2000. 1/8 is
  // taken even if it does not fit, and Standardise shrinks the rest.
  for (info.scale_num = 8; info.scale_num > 1; --info.scale_num) {
    jpeg_calc_output_dimensions(&info);
    if (Fits(info.output_width, info.output_height, limits)) break;
  }
  jpeg_start_decompress(&info);
  const int outWidth = static_cast<int>(info.output_width), outHeight = static_cast<int>(info.output_height);
  dib = grey ? FreeImage_Allocate(outWidth, outHeight, 8) : FreeImage_Allocate(outWidth, outHeight, 24);
  // Jumps to the cleanup above, as a library error would.
  if (!dib) std::longjmp(error.jump, 1);
  if (grey) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    // Makes each sample its own palette index, the black-to-white ramp that Standardise leaves as
    // it is.
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  if (cmyk) cmykRow.resize(static_cast<std::size_t>(outWidth) * 4);
  // Adobe's CMYK JPEG files store the inks inverted.
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    // The row must be picked before the read, which advances output_scanline; FreeImage stores the
    // bottom row first.
    BYTE* row = FreeImage_GetScanLine(dib, outHeight - 1 - static_cast<int>(info.output_scanline));
    JSAMPROW target = cmyk ? cmykRow.data() : row;
    jpeg_read_scanlines(&info, &target, 1);
    if (!cmyk) continue;
    for (int x = 0; x < outWidth; ++x) {
      int ink[4];
      for (int c = 0; c < 4; ++c) ink[c] = inverted ? cmykRow[x * 4 + c] : 255 - cmykRow[x * 4 + c];
      // ink now holds 255 minus the coverage of cyan, magenta, yellow and black.
      row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(ink[0] * ink[3] / 255);
      // Black dims what the colour ink lets through: ink[1] = 200 and ink[3] = 128 give 200 * 128
      // / 255 = 100.
      row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(ink[1] * ink[3] / 255);
      row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(ink[2] * ink[3] / 255);
    }
  }
  // An error here still jumps to the cleanup, so the finished bitmap is dropped and null returned.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return dib;
}

// Averages k x k blocks of the rows as they arrive (colour weighted by alpha), so only one row
// of the source is held.
class BoxAverage {
 public:
  // Output sides are rounded up so that edge pixels count: width 10 with k 4 gives 3 columns, the
  // last averaging 2 pixels.
  BoxAverage(int width, int height, int k, bool alpha)
      : m_width(width), m_k(k), m_outWidth((width + k - 1) / k), m_outHeight((height + k - 1) / k), m_alpha(alpha),
        m_sums(static_cast<std::size_t>(m_outWidth) * 5) {}

  // Must come before the first Add, because a completed block row is written into this bitmap. The
  // class does not free it; DecodePng does so on failure and otherwise hands it on.
  FIBITMAP* Allocate() { return m_dib = FreeImage_Allocate(m_outWidth, m_outHeight, m_alpha ? 32 : 24); }

  // row: BGRA, 8 bits each.
  void Add(const png_byte* row, int y) {
    for (int x = 0; x < m_width; ++x) {
      std::uint64_t* sum = &m_sums[static_cast<std::size_t>(x / m_k) * 5];
      const unsigned a = row[x * 4 + 3];
      // Weighting by alpha keeps the hidden colour of transparent pixels out of the average.
      for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(row[x * 4 + c]) * a;
      sum[3] += a;
      sum[4] += 1;
    }
    // Rows must come in order from 0: with k 4, row 3 completes output row 0.
    if ((y + 1) % m_k == 0) Flush(y / m_k);
  }

  void Finish(int height) {
    // Writes the last, shorter block row: for height 10 and k 4, rows 8 and 9 become output row 2.
    if (height % m_k != 0) Flush(height / m_k);
  }

 private:
  void Flush(int outY) {
    BYTE* out = FreeImage_GetScanLine(m_dib, m_outHeight - 1 - outY);
    const int bytes = m_alpha ? 4 : 3;
    for (int x = 0; x < m_outWidth; ++x) {
      std::uint64_t* sum = &m_sums[static_cast<std::size_t>(x) * 5];
      for (int c = 0; c < 3; ++c) {
        // Without alpha the colour is laid on white.
        const std::uint64_t colour = sum[3] ? sum[c] / sum[3] : 255;
        // An opaque block reduces to the plain mean: 100 and 200 give 76500 / 510 = 150. With
        // alpha kept, an opaque 200 beside a fully transparent 50 stays 200.
        out[x * bytes + c] = static_cast<BYTE>(m_alpha ? colour : (sum[c] + 255 * (sum[4] * 255 - sum[3])) / (sum[4] * 255));
      }
      // Divided by the pixels counted, not by k * k, so the smaller blocks at the edges come out
      // right.
      if (m_alpha) out[x * 4 + 3] = static_cast<BYTE>(sum[3] / sum[4]);
      std::fill(sum, sum + 5, 0);
    }
  }

  int m_width, m_k, m_outWidth, m_outHeight;
  bool m_alpha;
  // Five sums per output column: three colours times alpha, alpha, and the pixel count. Its size
  // uses m_outWidth, which must therefore be declared earlier.
  std::vector<std::uint64_t> m_sums;
  FIBITMAP* m_dib = nullptr;
};

// A non-interlaced PNG row by row; nullptr with interlaced set when it is interlaced.
FIBITMAP* DecodePng(std::FILE* file, const DecodeLimits& limits, int& width, int& height, bool& tooLarge,
                    bool& interlaced) {
  // A damaged file is an outcome, not a line on standard error.
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp, png_const_charp) {});
  if (!png) return nullptr;
  png_infop info = png_create_info_struct(png);
  FIBITMAP* volatile dib = nullptr;
  std::vector<png_byte> row;
  std::unique_ptr<BoxAverage> box;
  // libpng errors return here, as does a failed allocation below; dib, row and box are declared
  // earlier so that the jump does not pass over their construction.
  if (!info || setjmp(png_jmpbuf(png))) {
    if (dib) FreeImage_Unload(dib);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return nullptr;
  }
  // Lifts libpng's default cap on each side, leaving streamedPixels to decide what is too large.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_init_io(png, file);
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  const int colourType = png_get_color_type(png, info);
  // A tRNS chunk makes palette entries or one colour transparent without an alpha channel.
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  tooLarge = static_cast<long long>(width) * height > limits.streamedPixels;
  // Interlaced rows arrive in several passes, while the averaging needs each row finished and in
  // order.
  if (interlaced || tooLarge) {
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  // These conversions bring every colour type and depth to four bytes per pixel, BGRA, as
  // BoxAverage::Add expects; the added alpha of 0xFF goes only to pictures that have none. They
  // take effect through png_read_update_info, which must follow them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_read_update_info(png, info);
  // The smallest block size that fits: 10000 x 8000 with maxSide 3000 needs 4, since 3 still gives
  // 3334. The search relies on both limits being at least 1, as neither side falls below that.
  int k = 1;
  while (!Fits((width + k - 1) / k, (height + k - 1) / k, limits)) ++k;
  box = std::make_unique<BoxAverage>(width, height, k, alpha);
  dib = box->Allocate();
  if (!dib) png_longjmp(png, 1);
  row.resize(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    box->Add(row.data(), y);
  }
  box->Finish(height);
  png_destroy_read_struct(&png, &info, nullptr);
  return dib;
}

bool IsAnimatedGif(const std::string& path) {
  FIMULTIBITMAP* frames = FreeImage_OpenMultiBitmap(FIF_GIF, path.c_str(), FALSE, TRUE, TRUE, GIF_LOAD256);
  if (!frames) return false;
  const bool animated = FreeImage_GetPageCount(frames) > 1;
  FreeImage_CloseMultiBitmap(frames, 0);
  return animated;
}

// A TIFF page, or the file's only picture.
DecodedPicture DecodeWhole(const std::string& path, FREE_IMAGE_FORMAT format, const DecodeLimits& limits, int page) {
  DecodedPicture out;
  // Refuses by the header before any pixels are decoded. The second test below covers files whose
  // header gave no size and TIFF pages with sizes of their own.
  if (const std::optional<PixelSize> size = ReadHeaderSize(path, kImageUnknown);
      size && static_cast<long long>(size->width) * size->height > limits.wholePixels) {
    out.status = DecodeStatus::kTooLarge;
    out.sourceWidth = size->width;
    out.sourceHeight = size->height;
    return out;
  }
  out.pages = 1;
  if (format == FIF_TIFF) {
    FIMULTIBITMAP* pages = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), FALSE, TRUE, TRUE, TIFF_DEFAULT);
    if (!pages) return out;
    out.pages = FreeImage_GetPageCount(pages);
    // A page past the end leaves the image empty and the status kDamaged, but pages still tells
    // how many there are.
    if (page < out.pages) {
      if (FIBITMAP* locked = FreeImage_LockPage(pages, page)) {
        // The locked page belongs to the multi-page file, so a copy is kept that outlasts
        // unlocking and closing.
        out.image = Image(FreeImage_Clone(locked));
        FreeImage_UnlockPage(pages, locked, FALSE);
      }
    }
    FreeImage_CloseMultiBitmap(pages, 0);
  } else if (page == 0) {
    out.image.Load(path);
    out.animated = format == FIF_GIF && IsAnimatedGif(path);
  }
  if (!out.image.IsValid()) return out;
  out.sourceWidth = out.image.Width();
  out.sourceHeight = out.image.Height();
  if (static_cast<long long>(out.sourceWidth) * out.sourceHeight > limits.wholePixels) {
    out.image = Image();
    out.status = DecodeStatus::kTooLarge;
    return out;
  }
  if (Standardise(out.image, limits)) out.status = DecodeStatus::kOk;
  return out;
}

}  // namespace

DecodedPicture DecodeScaled(const std::string& path, const DecodeLimits& limits, int page) {
  const FREE_IMAGE_FORMAT format = DetectImageFormat(path);
  if (format != FIF_JPEG && format != FIF_PNG) return DecodeWhole(path, format, limits, page);
  DecodedPicture out;
  // JPEG and PNG have page 0 alone; another page returns kDamaged with pages 0.
  if (page != 0) return out;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return out;
  bool tooLarge = false, interlaced = false;
  FIBITMAP* dib = format == FIF_JPEG
                      ? DecodeJpeg(file.get(), limits, out.sourceWidth, out.sourceHeight, tooLarge)
                      : DecodePng(file.get(), limits, out.sourceWidth, out.sourceHeight, tooLarge, interlaced);
  // DecodePng returned no bitmap in this case, and the file is opened afresh by its path.
  if (interlaced) return DecodeWhole(path, format, limits, page);
  out.pages = 1;
  if (tooLarge) {
    out.status = DecodeStatus::kTooLarge;
    return out;
  }
  // A null dib from a failed decode gives an invalid image, and the status keeps its initial
  // kDamaged.
  out.image = Image(dib);
  if (out.image.IsValid() && Standardise(out.image, limits)) out.status = DecodeStatus::kOk;
  return out;
}

std::optional<JpegHeader> ReadJpegHeader(const std::string& path) {
  if (DetectImageFormat(path) != FIF_JPEG) return std::nullopt;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  jpeg_decompress_struct info {};
  JpegError error {};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1);
  };
  // Errors while reading the header end here; no decompression is started, so the structure is all
  // there is to release.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  jpeg_read_header(&info, TRUE);
  JpegHeader header;
  header.width = static_cast<int>(info.image_width);
  header.height = static_cast<int>(info.image_height);
  header.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  jpeg_destroy_decompress(&info);
  return header;
}
