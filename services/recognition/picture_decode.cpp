#include "services/recognition/picture_decode.h"

#include "kit/image/image.h"

namespace {

void IgnoreMessage(FREE_IMAGE_FORMAT, const char*) {}

// Leptonica keeps its rows top first, FreeImage bottom first.
BYTE* BitmapRow(const Image& image, int top) {
  return FreeImage_GetScanLine(image.Bitmap(), image.Height() - 1 - top);
}

// Copies the rows into a new Pix of the given depth, each pixel put by put(line, x, row).
// The resolution is left unset, as FreeImage claims 72 dpi for files that state none and
// Tesseract then would not estimate it from the text.
template <class PutPixel>
PixPtr CopyToPix(const Image& image, int depth, PutPixel put) {
  PixPtr pix(pixCreate(image.Width(), image.Height(), depth));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int y = 0; y < image.Height(); ++y) {
    const BYTE* row = BitmapRow(image, y);
    for (int x = 0; x < image.Width(); ++x) put(data + y * wpl, x, row);
  }
  return pix;
}

PixPtr GreyPix(const Image& image) {
  return CopyToPix(image, 8, [](l_uint32* line, int x, const BYTE* row) {
    SET_DATA_BYTE(line, x, row[x]);
  });
}

PixPtr ColourPix(const Image& image) {
  return CopyToPix(image, 32, [](l_uint32* line, int x, const BYTE* row) {
    const BYTE* in = row + 3 * x;
    composeRGBPixel(in[FI_RGBA_RED], in[FI_RGBA_GREEN], in[FI_RGBA_BLUE], line + x);
  });
}

}  // namespace

void SilenceDecoderMessages() {
  setMsgSeverity(L_SEVERITY_NONE);
  FreeImage_SetOutputMessage(IgnoreMessage);
}

PixPtr DecodePicture(const std::string& bytes) {
  Image image;
  if (!image.LoadFromMemory(bytes)) return nullptr;
  if (image.IsGrayScale()) return image.ConvertToGray8() ? GreyPix(image) : nullptr;
  return image.IncreaseBpp24() ? ColourPix(image) : nullptr;
}
