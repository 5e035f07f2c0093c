#include "services/picture_decode.h"

#include "kit/image/image.h"

namespace {

void IgnoreMessage(FREE_IMAGE_FORMAT, const char*) {}

// Leptonica keeps its rows top first, FreeImage bottom first.
BYTE* BitmapRow(const Image& image, int top) {
  return FreeImage_GetScanLine(image.Bitmap(), image.Height() - 1 - top);
}

// The resolution is left unset, as FreeImage claims 72 dpi for files that state none and
// Tesseract then would not estimate it from the text.
PixPtr GreyPix(const Image& image) {
  PixPtr pix(pixCreate(image.Width(), image.Height(), 8));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int y = 0; y < image.Height(); ++y) {
    const BYTE* in = BitmapRow(image, y);
    l_uint32* line = data + y * wpl;
    for (int x = 0; x < image.Width(); ++x) SET_DATA_BYTE(line, x, in[x]);
  }
  return pix;
}

PixPtr ColourPix(const Image& image) {
  PixPtr pix(pixCreate(image.Width(), image.Height(), 32));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int y = 0; y < image.Height(); ++y) {
    const BYTE* in = BitmapRow(image, y);
    l_uint32* line = data + y * wpl;
    for (int x = 0; x < image.Width(); ++x, in += 3) {
      composeRGBPixel(in[FI_RGBA_RED], in[FI_RGBA_GREEN], in[FI_RGBA_BLUE], line + x);
    }
  }
  return pix;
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
