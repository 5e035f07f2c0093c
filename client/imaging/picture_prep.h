#pragma once
// Preparing pictures for recognition: the JPEG files sent to the service and cut-out regions.
#include <cairo.h>

#include <string>

// "width*height" of a picture file; empty when the path is empty or the file does not decode.
std::wstring GetPictureSizeText(const std::wstring& path);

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
