#pragma once
// Whether a chosen file may be recognised: a picture extension and a picture signature.
#include <string>

enum class PictureCheck {
  kOk,
  kUnsupported,  // not a picture extension (any case)
  kDamaged,      // unreadable, not a regular file (a folder, FIFO or device) or not beginning like
                 // a JPEG, BMP, PNG, GIF, TIFF or PDF file (whatever its extension says)
};

PictureCheck CheckPictureFile(const std::wstring& path);

// A file an addition did not take, and why.
struct RejectedFile {
  std::wstring name;
  PictureCheck check = PictureCheck::kDamaged;
};
