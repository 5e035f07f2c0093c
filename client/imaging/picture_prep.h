#pragma once
// Preparing pictures for recognition: the JPEG files sent to the service and cut-out regions.
#include <cairo.h>

#include <string>
#include <vector>

#include "kit/image/image.h"

// "width*height" of a picture file; empty when the path is empty or the file does not decode.
std::wstring GetPictureSizeText(const std::wstring& path);

// kEncrypted and kTooManyPages: a PDF that needs a password, or has more pages than the limit.
enum class PrepareStatus { kReady, kDamaged, kTooLarge, kEncrypted, kTooManyPages };

// The size a page is shown at, in PDF points (1/72 inch).
struct PageSize {
  double width = 0;
  double height = 0;
};

struct PreparedUpload {
  PrepareStatus status = PrepareStatus::kDamaged;
  std::vector<std::wstring> files;  // one a page, in order
  std::vector<PageSize> pageSizes;  // one a page; a picture's pixels at kPicturePixelsPerInch
  bool firstFrameOnly = false;      // an animated GIF: only its first frame is sent
};

// A picture has no size on paper; as a page of a PDF it is taken as scanned at this resolution.
inline constexpr double kPicturePixelsPerInch = 300;

// Writes what the recognition service takes for a picture: a JPEG file within the service's
// limits as it is; anything else page by page re-encoded as baseline JPEG (grey-scale pictures
// as grey, transparent pixels laid on white), scaled down past the pixel limit and at the highest
// quality whose file fits. Page 1 goes to target, page n to target with "-n" before its
// extension. kTooLarge: the picture is more than the decoder holds.
PreparedUpload PrepareForUpload(const std::wstring& source, const std::wstring& target);
// Writes a decoded page as the JPEG file the service takes (grey stays grey), at the highest
// quality that fits and scaled down if even the lowest does not; the image may be changed.
bool WriteUploadJpeg(Image& image, const std::wstring& file);
// The file of page n (from 0) of a prepared upload: target, then target with "-n+1" before its
// extension.
std::wstring PagePath(const std::wstring& target, int page);
// Removes the pages' files.
void RemovePreparedFiles(const PreparedUpload& prepared);

// Re-encodes a picture as a baseline JPEG of the same pixel size: grey-scale pictures as 8-bit
// grey, all others as 24-bit colour (transparent pixels laid on white). The target is replaced.
// An empty source succeeds at once without writing anything.
bool ConvertPictureToJpeg(int quality, const std::wstring& source, const std::wstring& target);

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Writes the region of an image surface (RGB24 or ARGB32, alpha ignored) as a JPEG file at the
// default quality; true when the file was written.
bool SaveBitmapRegionAsJpeg(cairo_surface_t* bitmap, const PixelRect& region,
                            const std::wstring& target);
