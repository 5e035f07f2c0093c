#pragma once
// Decoding, cropping, depth conversion and JPEG encoding of pictures on FreeImage. An Image owns
// one bitmap; every operation reports failure by its result.
#include <FreeImage.h>

#include <string>

// Format ids of the picture files; 0 lets the library tell the format from the content.
enum ImageFormat : int {
  kImageUnknown = 0,
  kImageBmp = 1,
  kImageGif = 2,
  kImageJpg = 3,
  kImagePng = 4,
  kImageIco = 5,
  kImageTif = 6,
  kImageTga = 7,
  kImagePcx = 8,
  kImageWbmp = 9,
  kImageWmf = 10,
  kImageJp2 = 11,
  kImageJpc = 12,
  kImagePgx = 13,
  kImagePnm = 14,
  kImageRas = 15,
  kImageJbg = 16,
  kImageMng = 17,
  kImageSka = 18,
  kImageRaw = 19,
};

// Chroma sampling of saved JPEG files.
enum class JpegChroma { k420, k444 };

inline constexpr int kDefaultJpegQuality = 90;
// The longest side a JPEG file can have.
inline constexpr int kMaxJpegSide = 65500;

// The format of a file told from its content, else from its name; FIF_UNKNOWN when neither tells.
FREE_IMAGE_FORMAT DetectImageFormat(const std::string& path);

class Image {
 public:
  Image() = default;
  // Takes ownership of dib (may be null).
  explicit Image(FIBITMAP* dib);
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Decodes a file (narrow path) as the given format; when that fails or the id is 0 or has no
  // decoder, the format is told from the content, then from the file name.
  bool Load(const std::string& path, int formatId = kImageUnknown);
  // Load of the header alone (size and depth, no pixels), for the formats whose decoder can;
  // false for the others.
  bool LoadHeader(const std::string& path, int formatId = kImageUnknown);
  // Decodes picture file bytes, the format told from the content.
  bool LoadFromMemory(const std::string& bytes);
  // A copy of width × height pixels of 24 or 32 bits (blue, green, red[, alpha] in memory), rows
  // pitch bytes apart, the first row being the top one.
  bool CreateFromBits(const unsigned char* bits, int width, int height, int pitch, int bpp);

  bool IsValid() const { return m_dib != nullptr; }
  int Width() const;
  int Height() const;
  int Bpp() const;
  // A palette picture whose colours are all grey (8 bits or fewer per pixel).
  bool IsGrayScale() const;
  // Some pixel may be transparent (alpha channel or transparent palette entries); an alpha
  // channel that is 0 everywhere counts as none.
  bool HasTransparency() const;

  // True colour, 24 bits per pixel; transparent pixels are first laid on white.
  bool IncreaseBpp24();
  // 8-bit grey; transparent pixels are first laid on white.
  bool ConvertToGray8();
  // Keeps the rectangle [left, right) × [top, bottom), clipped to the picture.
  bool Crop(int left, int top, int right, int bottom);

  // 1 to 100; out-of-range values are clamped.
  void SetJpegQuality(int quality);
  int JpegQuality() const { return m_jpegQuality; }
  void SetJpegChroma(JpegChroma chroma) { m_jpegChroma = chroma; }
  // Baseline JPEG of an 8-bit grey or 24-bit picture (narrow path, replaced).
  bool SaveJpeg(const std::string& path) const;
  // The same JPEG file's bytes into out.
  bool EncodeJpeg(std::string& out) const;

  FIBITMAP* Bitmap() const { return m_dib; }

 private:
  void Reset(FIBITMAP* dib);
  bool LoadWith(const std::string& path, int formatId, int flags);
  bool LayOnWhite();
  bool CanSaveJpeg() const;
  int JpegFlags() const;

  FIBITMAP* m_dib = nullptr;
  int m_jpegQuality = kDefaultJpegQuality;
  JpegChroma m_jpegChroma = JpegChroma::k420;
};
