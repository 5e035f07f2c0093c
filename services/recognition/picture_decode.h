#pragma once
// Picture file bytes decoded into a Leptonica picture for Tesseract, with no decoder writing to
// standard error.
#include <leptonica/allheaders.h>

#include <memory>
#include <string>

struct PixFree {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// Keeps the messages of the picture decoders and of Leptonica off standard error, for the whole
// process; bad pictures are answered, not logged.
void SilenceDecoderMessages();

// An 8-bit grey picture for grey files, else 32-bit colour, transparent pixels laid on white;
// null when the bytes are not a picture the decoders read.
PixPtr DecodePicture(const std::string& bytes);
