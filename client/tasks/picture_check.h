#pragma once
// Whether a chosen file may be recognised: a picture extension and a picture signature.
#include <string>

inline constexpr int PictureOk = 1;
inline constexpr int PictureUnsupported = -1;
inline constexpr int PictureDamaged = -2;

// 1 accepted; -1 not a picture extension (any case); -2 unreadable, not a regular file (a folder,
// FIFO or device) or not beginning like a JPEG, BMP, PNG, GIF, TIFF or PDF file (whatever its
// extension says).
int CheckPictureFile(const std::wstring& path);
