#include "client/imaging/picture_prep.h"

#include "client/imaging/picture_format.h"
#include "kit/image/header_size.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"

namespace {

// Halved chroma: on coloured text full chroma was recognised no better (1242 characters in
// 18 pictures: 134 errors against 137) and made files 1.7 times larger.
constexpr JpegChroma kRecognitionChroma = JpegChroma::k420;

bool LoadPicture(const std::wstring& path, Image& image) {
  return image.Load(WideToAnsi(path), ImageFormatFromExtension(path));
}

}  // namespace

std::wstring GetPictureSizeText(const std::wstring& path) {
  if (path.empty()) return {};
  Image image;
  if (!LoadPicture(path, image)) return {};
  return std::to_wstring(image.Width()) + L"*" + std::to_wstring(image.Height());
}

bool ConvertPictureToJpeg(int quality, const std::wstring& source, const std::wstring& target) {
  if (source.empty()) return true;
  // A picture larger than a JPEG can hold is never sent; a damaged header alone can claim such a
  // size, and decoding it first would take gigabytes and minutes.
  const std::optional<PixelSize> size =
      ReadHeaderSize(WideToAnsi(source), ImageFormatFromExtension(source));
  if (size && (size->width > kMaxJpegSide || size->height > kMaxJpegSide)) return false;
  Image image;
  if (!LoadPicture(source, image)) return false;
  if (!(image.IsGrayScale() ? image.ConvertToGray8() : image.IncreaseBpp24())) return false;
  image.SetJpegQuality(quality);
  image.SetJpegChroma(kRecognitionChroma);
  return image.SaveJpeg(WideToAnsi(target));
}

bool SaveBitmapRegionAsJpeg(cairo_surface_t* bitmap, const PixelRect& region,
                            const std::wstring& target) {
  if (!bitmap || cairo_surface_get_type(bitmap) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(bitmap);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(bitmap);
  Image image;
  if (!image.CreateFromBits(cairo_image_surface_get_data(bitmap),
                            cairo_image_surface_get_width(bitmap),
                            cairo_image_surface_get_height(bitmap),
                            cairo_image_surface_get_stride(bitmap), 32))
    return false;
  if (!image.Crop(region.left, region.top, region.right, region.bottom)) return false;
  return image.SaveJpeg(WideToAnsi(target));
}
