/*
 * Loads pictures through FreeImage, brings them into a form JPEG can hold and writes them to a
 * file or a string. An Image owns at most one bitmap, and Reset frees the old one when another
 * takes its place. The loading calls empty the Image first, so a failed load leaves none; the
 * conversions make the new bitmap before they give up the old, so a failed one still leaves a
 * picture. IncreaseBpp24 or ConvertToGray8 comes before saving when CanSaveJpeg would refuse the
 * picture as loaded.
 */
#include "kit/image/image.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kit/image/rle_bmp.h"

namespace {

// The decoder FreeImage offers for a format id; FIF_UNKNOWN where it has none.
FREE_IMAGE_FORMAT DecoderOf(int formatId) {
  switch (formatId) {
    case kImageBmp: return FIF_BMP;
    case kImageGif: return FIF_GIF;
    case kImageJpg: return FIF_JPEG;
    case kImagePng: return FIF_PNG;
    case kImageIco: return FIF_ICO;
    case kImageTif: return FIF_TIFF;
    case kImageTga: return FIF_TARGA;
    case kImagePcx: return FIF_PCX;
    case kImageWbmp: return FIF_WBMP;
    case kImageJp2: return FIF_JP2;
    case kImageJpc: return FIF_J2K;
    case kImageRas: return FIF_RAS;
    case kImageMng: return FIF_MNG;
    case kImageRaw: return FIF_RAW;
    default: return FIF_UNKNOWN;
  }
}

FIBITMAP* LoadAs(FREE_IMAGE_FORMAT fif, const std::string& path, int flags) {
  if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return nullptr;
  // A decoder that does not know the flag may decode every pixel, which a header request must not
  // cost.
  if ((flags & FIF_LOAD_NOPIXELS) && !FreeImage_FIFSupportsNoPixels(fif)) return nullptr;
  return FreeImage_Load(fif, path.c_str(), flags);
}

bool IsGreyPalette(FIBITMAP* dib) {
  const RGBQUAD* palette = FreeImage_GetPalette(dib);
  const unsigned count = FreeImage_GetColorsUsed(dib);
  // all_of is true for an empty range, so a picture without a palette has to be turned away first.
  if (!palette || count == 0) return false;
  return std::all_of(palette, palette + count, [](const RGBQUAD& c) {
    return c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue;
  });
}

// A 32-bit picture whose alpha is 0 everywhere carries no alpha at all: that is how most opaque
// 32-bit BMP files are written.
bool AlphaIsZeroEverywhere(FIBITMAP* dib) {
  // The scan relies on four bytes per pixel: the alpha of pixel 2 is at byte 2 * 4 + 3 = 11. Other
  // layouts answer false, which leaves FreeImage's own word on transparency standing.
  if (FreeImage_GetImageType(dib) != FIT_BITMAP || FreeImage_GetBPP(dib) != 32) return false;
  const unsigned width = FreeImage_GetWidth(dib);
  const unsigned height = FreeImage_GetHeight(dib);
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* row = FreeImage_GetScanLine(dib, static_cast<int>(y));
    for (unsigned x = 0; x < width; ++x)
      if (row[x * 4 + FI_RGBA_ALPHA] != 0) return false;
  }
  return true;
}

}  // namespace

// The content decides; the name is asked only when the content tells nothing. A path that cannot
// be opened may therefore still yield a format from its extension.
FREE_IMAGE_FORMAT DetectImageFormat(const std::string& path) {
  if (path.empty()) return FIF_UNKNOWN;
  const FREE_IMAGE_FORMAT found = FreeImage_GetFileType(path.c_str(), 0);
  return found != FIF_UNKNOWN ? found : FreeImage_GetFIFFromFilename(path.c_str());
}

// Takes ownership of dib; null makes an empty Image.
Image::Image(FIBITMAP* dib) : m_dib(dib) {}

Image::~Image() { Reset(nullptr); }

// The source is left empty, so its destructor frees nothing; the JPEG settings are copied.
Image::Image(Image&& other) noexcept
    : m_dib(std::exchange(other.m_dib, nullptr)),
      m_jpegQuality(other.m_jpegQuality),
      m_jpegChroma(other.m_jpegChroma) {}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    Reset(std::exchange(other.m_dib, nullptr));
    m_jpegQuality = other.m_jpegQuality;
    m_jpegChroma = other.m_jpegChroma;
  }
  return *this;
}

// Takes ownership of dib. Passing the bitmap already held would keep a pointer to freed memory.
void Image::Reset(FIBITMAP* dib) {
  if (m_dib) FreeImage_Unload(m_dib);
  m_dib = dib;
}

bool Image::Load(const std::string& path, int formatId) { return LoadWith(path, formatId, 0); }

bool Image::LoadHeader(const std::string& path, int formatId) {
  return LoadWith(path, formatId, FIF_LOAD_NOPIXELS);
}

bool Image::LoadWith(const std::string& path, int formatId, int flags) {
  Reset(nullptr);
  if (path.empty()) return false;
  // Run-length BMP files go to their own decoder whatever formatId says, and FreeImage is not
  // tried after a failure there. Header requests skip this branch.
  if (!(flags & FIF_LOAD_NOPIXELS) && IsRleBmpFile(path)) {
    Reset(LoadRleBmp(path));
    return IsValid();
  }
  const FREE_IMAGE_FORMAT asked = DecoderOf(formatId);
  FIBITMAP* dib = LoadAs(asked, path, flags);
  if (!dib) {
    // The name may lie about the content (a ".png" holding JPEG data).
    const FREE_IMAGE_FORMAT found = DetectImageFormat(path);
    // The same decoder would only be asked the same thing again.
    if (found != asked) dib = LoadAs(found, path, flags);
  }
  Reset(dib);
  return IsValid();
}

bool Image::LoadFromMemory(const std::string& bytes) {
  Reset(nullptr);
  // The stream takes its size as 32 bits: 4294967306 bytes would be cut to 10 by the cast below.
  if (bytes.empty() || bytes.size() > UINT32_MAX) return false;
  if (IsRleBmp(bytes)) {
    Reset(DecodeRleBmp(bytes));
    return IsValid();
  }
  // Only read from: FreeImage's memory streams take a mutable buffer for writing too.
  auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  // The stream reads from the caller's bytes without copying them, so it is closed before this
  // method returns.
  FIMEMORY* memory = FreeImage_OpenMemory(data, static_cast<DWORD>(bytes.size()));
  if (!memory) return false;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
  if (format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format)) {
    // The pixels as stored: no gamma correction of PNG files.
    Reset(FreeImage_LoadFromMemory(format, memory, format == FIF_PNG ? PNG_IGNOREGAMMA : 0));
  }
  FreeImage_CloseMemory(memory);
  return IsValid();
}

bool Image::CreateFromBits(const unsigned char* bits, int width, int height, int pitch, int bpp) {
  Reset(nullptr);
  // pitch is the length of a row in bytes, padding included: 5 pixels of 24 bits need at least 15,
  // and a row padded to 16 is accepted too.
  if (!bits || width <= 0 || height <= 0 || (bpp != 24 && bpp != 32) || pitch < width * bpp / 8)
    return false;
  // The final TRUE says that the first row in bits is the top one, while FreeImage itself stores
  // rows from the bottom up.
  Image raw(FreeImage_ConvertFromRawBits(const_cast<BYTE*>(bits), width, height, pitch, bpp,
                                         FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK,
                                         TRUE));
  if (!raw.IsValid()) return false;
  // A screen or surface bitmap carries no meaningful alpha.
  Reset(bpp == 24 ? std::exchange(raw.m_dib, nullptr) : FreeImage_ConvertTo24Bits(raw.m_dib));
  return IsValid();
}

int Image::Width() const { return m_dib ? static_cast<int>(FreeImage_GetWidth(m_dib)) : 0; }

int Image::Height() const { return m_dib ? static_cast<int>(FreeImage_GetHeight(m_dib)) : 0; }

int Image::Bpp() const { return m_dib ? static_cast<int>(FreeImage_GetBPP(m_dib)) : 0; }

// Up to 8 bits the palette decides, so one coloured entry is enough for false even if no pixel
// uses it. A 24-bit picture counts as colour even when all its pixels are grey.
bool Image::IsGrayScale() const {
  if (!m_dib) return false;
  switch (FreeImage_GetImageType(m_dib)) {
    case FIT_BITMAP: return FreeImage_GetBPP(m_dib) <= 8 && IsGreyPalette(m_dib);
    case FIT_UINT16: return true;
    default: return false;
  }
}

// The alpha scan comes last because it may have to read every pixel.
bool Image::HasTransparency() const {
  return m_dib && FreeImage_IsTransparent(m_dib) && !AlphaIsZeroEverywhere(m_dib);
}

// Replaces the picture with a 24-bit one blended over white: a black pixel with alpha 128 comes
// out near 127. m_dib must not be null; both callers check that first.
bool Image::LayOnWhite() {
  Image rgba(FreeImage_ConvertTo32Bits(m_dib));
  if (!rgba.IsValid()) return false;
  RGBQUAD white{255, 255, 255, 0};
  // FALSE makes FreeImage use the white given here, not a background colour stored in the file.
  FIBITMAP* flat = FreeImage_Composite(rgba.m_dib, FALSE, &white, nullptr);
  if (!flat) return false;
  Reset(flat);
  return true;
}

bool Image::IncreaseBpp24() {
  if (!m_dib) return false;
  // This must come before the plain conversion, which would drop the alpha and bring out whatever
  // colours lie under transparent pixels.
  if (HasTransparency()) return LayOnWhite();
  if (FreeImage_GetImageType(m_dib) == FIT_BITMAP && FreeImage_GetBPP(m_dib) == 24) return true;
  FIBITMAP* raised = FreeImage_ConvertTo24Bits(m_dib);
  if (!raised) {
    // Sample types without a direct path (16-bit grey, float) go through 8 bits first.
    Image standard(FreeImage_ConvertToStandardType(m_dib, TRUE));
    if (!standard.IsValid()) return false;
    raised = FreeImage_ConvertTo24Bits(standard.m_dib);
    if (!raised) return false;
  }
  Reset(raised);
  return true;
}

// Up to three steps, each of which may replace m_dib: flatten, make the samples standard, turn
// grey. After a false result the picture may already have been through the earlier ones.
bool Image::ConvertToGray8() {
  if (!m_dib) return false;
  if (HasTransparency() && !LayOnWhite()) return false;
  if (FreeImage_GetImageType(m_dib) != FIT_BITMAP) {
    FIBITMAP* standard = FreeImage_ConvertToStandardType(m_dib, TRUE);
    if (!standard) return false;
    Reset(standard);
  }
  // FIC_MINISBLACK means that 0 is black and 255 white; an 8-bit picture with a reversed or
  // coloured palette still has to be converted.
  if (FreeImage_GetBPP(m_dib) == 8 && FreeImage_GetColorType(m_dib) == FIC_MINISBLACK) return true;
  FIBITMAP* grey = FreeImage_ConvertToGreyscale(m_dib);
  if (!grey) return false;
  Reset(grey);
  return true;
}

// right and bottom are exclusive, and the rectangle is cut to the picture: (-10, 20, 120, 60) on
// 100 by 80 becomes (0, 20, 100, 60), a part 100 by 40. When nothing is left the picture stays as
// it was.
bool Image::Crop(int left, int top, int right, int bottom) {
  if (!m_dib) return false;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, Width());
  bottom = std::min(bottom, Height());
  if (left >= right || top >= bottom) return false;
  FIBITMAP* part = FreeImage_Copy(m_dib, left, top, right, bottom);
  if (!part) return false;
  Reset(part);
  return true;
}

// JpegFlags ORs the quality with flag bits, so it must stay in range: 250 would set bits of other
// flags and is kept at 100, and 0 becomes 1.
void Image::SetJpegQuality(int quality) { m_jpegQuality = std::clamp(quality, 1, 100); }

// FreeImage's JPEG writer gets just two layouts from here, 24-bit colour and 8-bit grey with 0 as
// black.
bool Image::CanSaveJpeg() const {
  if (!m_dib || FreeImage_GetImageType(m_dib) != FIT_BITMAP) return false;
  const unsigned bpp = FreeImage_GetBPP(m_dib);
  return bpp == 24 || (bpp == 8 && FreeImage_GetColorType(m_dib) == FIC_MINISBLACK);
}

int Image::JpegFlags() const {
  const int chroma = m_jpegChroma == JpegChroma::k444 ? JPEG_SUBSAMPLING_444 : JPEG_SUBSAMPLING_420;
  return m_jpegQuality | chroma | JPEG_BASELINE;
}

bool Image::SaveJpeg(const std::string& path) const {
  if (path.empty() || !CanSaveJpeg()) return false;
  return FreeImage_Save(FIF_JPEG, m_dib, path.c_str(), JpegFlags());
}

bool Image::EncodeJpeg(std::string& out) const {
  if (!CanSaveJpeg()) return false;
  FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
  if (!memory) return false;
  BYTE* data = nullptr;
  DWORD size = 0;
  // The buffer is asked for only after the save has succeeded.
  const bool saved = FreeImage_SaveToMemory(FIF_JPEG, m_dib, memory, JpegFlags()) &&
                     FreeImage_AcquireMemory(memory, &data, &size);
  // data belongs to the stream, so it is copied before the stream closes; out stays untouched on
  // failure.
  if (saved) out.assign(reinterpret_cast<const char*>(data), size);
  FreeImage_CloseMemory(memory);
  return saved;
}
