#pragma once
// Run-length-encoded BMP files (4- and 8-bit), which Debian's FreeImage refuses or decodes wrong;
// they are read through GdkPixbuf's BMP decoder instead.
#include <FreeImage.h>

#include <string>

// Whether bytes begin a BMP file whose pixels are run-length encoded.
bool IsRleBmp(const std::string& bytes);
// The picture as a 24-bit bitmap, pixels the runs skip white; null when it does not decode.
FIBITMAP* DecodeRleBmp(const std::string& bytes);
// The same for files (narrow path).
bool IsRleBmpFile(const std::string& path);
FIBITMAP* LoadRleBmp(const std::string& path);
