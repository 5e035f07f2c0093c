/*
 * Recognises BMP data whose compression field is 1 or 2 and turns it into a 24-bit FreeImage
 * bitmap by way of a GdkPixbuf loader. Recognition needs just the first 34 bytes, so a file can be
 * probed without reading it whole. Decoding repeats that test, compares the lengths stated in the
 * headers with the data, runs the loader, then copies the pixels row by row onto white. The file
 * functions gather bytes and hand them to the in-memory ones. The caller owns the returned bitmap.
 */
#include "kit/image/rle_bmp.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Places in the file header and the info header after it.
constexpr std::size_t kPixelsOffset = 10, kCompressionOffset = 30, kPixelBytesOffset = 34;
constexpr std::uint32_t kRle8 = 1, kRle4 = 2;

// Little-endian whatever the host: 36 00 00 00 gives 0x36, that is 54. The caller must have
// checked that four bytes exist from at on.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// GdkPixbuf makes a picture of a file cut short; the headers tell how long it must be.
bool IsWhole(const std::string& bytes) {
  if (bytes.size() < kPixelBytesOffset + 4) return false;
  // Added in 64 bits, since two large 32-bit fields could wrap round to a small end and pass.
  const std::uint64_t end = std::uint64_t{Le32(bytes, kPixelsOffset)} + Le32(bytes, kPixelBytesOffset);
  return Le32(bytes, kPixelsOffset) < bytes.size() && end <= bytes.size();
}

struct UnrefObject {
  void operator()(gpointer object) const { g_object_unref(object); }
};

GdkPixbuf* PixbufOf(const std::string& bytes) {
  std::unique_ptr<GdkPixbufLoader, UnrefObject> loader(gdk_pixbuf_loader_new_with_type("bmp", nullptr));
  if (!loader) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), nullptr);
  // Closing is needed even after a failed write; its own error then says nothing more.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  // The pixbuf belongs to the loader, which is released on return, so the caller gets a reference
  // of its own.
  return pixbuf ? static_cast<GdkPixbuf*>(g_object_ref(pixbuf)) : nullptr;
}

// Alpha 255 keeps the value and alpha 0 gives 255; value 100 at alpha 128 gives 255 - 155 * 128 /
// 255 = 178.
BYTE OnWhite(guchar value, guchar alpha) { return static_cast<BYTE>(255 - (255 - value) * alpha / 255); }

}  // namespace

bool IsRleBmp(const std::string& bytes) {
  if (bytes.size() < kCompressionOffset + 4 || bytes.compare(0, 2, "BM") != 0) return false;
  const std::uint32_t compression = Le32(bytes, kCompressionOffset);
  return compression == kRle8 || compression == kRle4;
}

FIBITMAP* DecodeRleBmp(const std::string& bytes) {
  if (!IsRleBmp(bytes) || !IsWhole(bytes)) return nullptr;
  std::unique_ptr<GdkPixbuf, UnrefObject> pixbuf(PixbufOf(bytes));
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) return nullptr;
  const int width = gdk_pixbuf_get_width(pixbuf.get()), height = gdk_pixbuf_get_height(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get()), stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.get());
  // The copy loop reads from[0] to from[2], and from[3] with alpha, so fewer channels would run
  // past the pixel.
  if (channels < (alpha ? 4 : 3)) return nullptr;
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  if (!dib) return nullptr;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  for (int y = 0; y < height; ++y) {
    const guchar* from = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    BYTE* to = FreeImage_GetScanLine(dib, height - 1 - y);  // FreeImage's rows run bottom-up
    for (int x = 0; x < width; ++x, from += channels, to += 3) {
      const guchar a = alpha ? from[3] : 255;
      to[FI_RGBA_RED] = OnWhite(from[0], a);
      to[FI_RGBA_GREEN] = OnWhite(from[1], a);
      to[FI_RGBA_BLUE] = OnWhite(from[2], a);
    }
  }
  return dib;
}

bool IsRleBmpFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file shorter than these 34 bytes fails the read and counts as not run-length encoded.
  std::string head(kCompressionOffset + 4, '\0');
  return file.read(head.data(), static_cast<std::streamsize>(head.size())) && IsRleBmp(head);
}

FIBITMAP* LoadRleBmp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, which the decoder answers with null.
  return DecodeRleBmp(std::string(std::istreambuf_iterator<char>(file), {}));
}
