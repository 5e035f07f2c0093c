#include "client/imaging/picture_prep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/imaging/picture_format.h"
#include "client/imaging/upload_limits.h"
#include "kit/image/header_size.h"
#include "kit/image/image.h"
#include "kit/image/scaled_decode.h"
#include "kit/win/encoding.h"

namespace {

// Halved chroma: on coloured text full chroma was recognised no better (1242 characters in
// 18 pictures: 134 errors against 137) and made files 1.7 times larger.
constexpr JpegChroma kRecognitionChroma = JpegChroma::k420;

bool LoadPicture(const std::wstring& path, Image& image) {
  return image.Load(WideToAnsi(path), ImageFormatFromExtension(path));
}

namespace fs = std::filesystem;

constexpr DecodeLimits kUploadDecode{kUploadMaxPixels, kUploadMaxSide, kMaxDecodedPixels, kMaxWholeDecodedPixels,
                                     true};
// Tried from the first down; the first one that fits is kept. Full quality first: below it the
// recogniser misreads small digits ("10" as "1o").
constexpr int kQualities[] = {100, 95, 90, 85, 80, 75, 70, 60, 50, 40};
// Estimates from a sample may be a little short.
constexpr double kEstimateMargin = 0.9;
// Rows of the sample: one band of 16 (a JPEG block row) out of every 32.
constexpr int kBandRows = 16;
constexpr int kBandEvery = 32;

bool Fits(std::size_t fileBytes) { return UploadTextBytes(fileBytes) <= kUploadMaxTextBytes; }

// Bands of the picture spread over its height, for guessing the size of its JPEG file cheaply.
Image Sample(const Image& image) {
  const int bands = image.Height() / (kBandRows * kBandEvery);
  if (bands < 2) return Image();
  FIBITMAP* source = image.Bitmap();
  Image sample(FreeImage_Allocate(image.Width(), bands * kBandRows, image.Bpp()));
  if (!sample.IsValid()) return sample;
  if (image.Bpp() == 8) std::memcpy(FreeImage_GetPalette(sample.Bitmap()), FreeImage_GetPalette(source), 256 * sizeof(RGBQUAD));
  const unsigned pitch = std::min(FreeImage_GetPitch(source), FreeImage_GetPitch(sample.Bitmap()));
  for (int band = 0; band < bands; ++band)
    for (int row = 0; row < kBandRows; ++row)
      std::memcpy(FreeImage_GetScanLine(sample.Bitmap(), band * kBandRows + row),
                  FreeImage_GetScanLine(source, band * kBandRows * kBandEvery + row), pitch);
  return sample;
}

// The first quality whose file, guessed from the sample, fits (halving the qualities left).
std::size_t FirstLikelyQuality(const Image& image) {
  Image sample = Sample(image);
  if (!sample.IsValid()) return 0;
  const double scale = static_cast<double>(image.Height()) / sample.Height();
  std::string bytes;
  auto fits = [&](std::size_t i) {
    sample.SetJpegQuality(kQualities[i]);
    return sample.EncodeJpeg(bytes) && Fits(static_cast<std::size_t>(bytes.size() * scale / kEstimateMargin));
  };
  std::size_t low = 0, high = std::size(kQualities) - 1;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (fits(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

// The JPEG file of the picture at the highest quality that fits, scaled down further while even
// the lowest quality does not.
bool EncodeToFit(Image& image, std::string& bytes) {
  image.SetJpegChroma(kRecognitionChroma);
  for (int round = 0; round < 6; ++round) {
    for (std::size_t i = FirstLikelyQuality(image); i < std::size(kQualities); ++i) {
      image.SetJpegQuality(kQualities[i]);
      if (!image.EncodeJpeg(bytes)) return false;
      if (Fits(bytes.size())) return true;
    }
    const double shrink = std::sqrt(static_cast<double>(kUploadMaxTextBytes) / UploadTextBytes(bytes.size())) * 0.95;
    const int width = std::max(1, static_cast<int>(image.Width() * shrink));
    const int height = std::max(1, static_cast<int>(image.Height() * shrink));
    image = Image(FreeImage_Rescale(image.Bitmap(), width, height, FILTER_BOX));
    if (!image.IsValid()) return false;
  }
  return false;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(WideToAnsi(path), std::ios::binary | std::ios::trunc);
  return out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

// A JPEG file the service takes as it is.
bool FitsAsItIs(const std::string& path) {
  const std::optional<JpegHeader> header = ReadJpegHeader(path);
  if (!header || header->cmyk) return false;
  if (static_cast<long long>(header->width) * header->height > kUploadMaxPixels) return false;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return !error && Fits(size);
}

PageSize PictureSizeOnPage(const Image& image) {
  return {image.Width() * 72 / kPicturePixelsPerInch, image.Height() * 72 / kPicturePixelsPerInch};
}

}  // namespace

bool WriteUploadJpeg(Image& image, const std::wstring& file) {
  std::string bytes;
  return (image.IsGrayScale() ? image.ConvertToGray8() : image.IncreaseBpp24()) && EncodeToFit(image, bytes) &&
         WriteBytes(file, bytes);
}

std::wstring PagePath(const std::wstring& target, int page) {
  if (page == 0) return target;
  const std::size_t slash = target.rfind(L'/');
  std::size_t dot = target.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) dot = target.size();
  return target.substr(0, dot) + L"-" + std::to_wstring(page + 1) + target.substr(dot);
}

std::wstring GetPictureSizeText(const std::wstring& path) {
  if (path.empty()) return {};
  // The header alone where it tells, so a list of large pictures fills quickly.
  if (const std::optional<PixelSize> size = ReadHeaderSize(WideToAnsi(path), ImageFormatFromExtension(path)))
    return std::to_wstring(size->width) + L"*" + std::to_wstring(size->height);
  Image image;
  if (!LoadPicture(path, image)) return {};
  return std::to_wstring(image.Width()) + L"*" + std::to_wstring(image.Height());
}

PreparedUpload PrepareForUpload(const std::wstring& source, const std::wstring& target) {
  PreparedUpload prepared;
  const std::string path = WideToAnsi(source);
  if (FitsAsItIs(path)) {
    std::error_code error;
    fs::copy_file(path, WideToAnsi(target), fs::copy_options::overwrite_existing, error);
    if (error) return prepared;
    prepared.status = PrepareStatus::kReady;
    prepared.files.push_back(target);
    const std::optional<JpegHeader> header = ReadJpegHeader(path);
    prepared.pageSizes.push_back({header->width * 72 / kPicturePixelsPerInch, header->height * 72 / kPicturePixelsPerInch});
    return prepared;
  }
  for (int page = 0;; ++page) {
    DecodedPicture decoded = DecodeScaled(path, kUploadDecode, page);
    if (decoded.status != DecodeStatus::kOk) {
      prepared.status = decoded.status == DecodeStatus::kTooLarge ? PrepareStatus::kTooLarge : PrepareStatus::kDamaged;
      break;
    }
    prepared.firstFrameOnly = decoded.animated;
    Image& image = decoded.image;
    const std::wstring file = PagePath(target, page);
    const PageSize size = PictureSizeOnPage(image);
    if (!WriteUploadJpeg(image, file)) {
      prepared.status = PrepareStatus::kDamaged;
      break;
    }
    prepared.files.push_back(file);
    prepared.pageSizes.push_back(size);
    if (page + 1 >= decoded.pages) {
      prepared.status = PrepareStatus::kReady;
      return prepared;
    }
  }
  RemovePreparedFiles(prepared);
  prepared.files.clear();
  return prepared;
}

void RemovePreparedFiles(const PreparedUpload& prepared) {
  std::error_code ignored;
  for (const std::wstring& file : prepared.files) fs::remove(WideToAnsi(file), ignored);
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
