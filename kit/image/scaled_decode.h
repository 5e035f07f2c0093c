#pragma once
// Decoding a picture into a copy no larger than asked, without ever holding more: JPEG through
// the decoder's own scaling, non-interlaced PNG row by row into a box average, the other formats
// whole (up to their own limit) and then scaled. TIFF files give each page.
#include <optional>
#include <string>

#include "kit/image/image.h"

struct DecodeLimits {
  long long maxPixels = 0;  // of the copy; its sides keep their proportion
  int maxSide = 0;          // of the copy
  long long streamedPixels = 0;  // largest source that JPEG and PNG decode row by row
  long long wholePixels = 0;     // largest source of the formats decoded whole
  bool fast = false;  // JPEG's faster decoding, a level or two off: enough to look at and read
};

enum class DecodeStatus { kOk, kDamaged, kTooLarge };

struct DecodedPicture {
  DecodeStatus status = DecodeStatus::kDamaged;
  Image image;  // 8-bit grey, 24-bit, or 32-bit with straight alpha
  int sourceWidth = 0;
  int sourceHeight = 0;
  int pages = 0;         // pages of a TIFF file, 1 for others
  bool animated = false;  // a GIF of several frames: the first one is given
};

// Page page (from 0) of the picture at path (narrow path).
DecodedPicture DecodeScaled(const std::string& path, const DecodeLimits& limits, int page = 0);

// What a JPEG file's header says; nothing when it is not a JPEG file.
struct JpegHeader {
  int width = 0;
  int height = 0;
  bool cmyk = false;
};
std::optional<JpegHeader> ReadJpegHeader(const std::string& path);
