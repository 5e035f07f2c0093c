#pragma once
// The TIFF decoder reports every tag it does not know (a camera's EXIF tags, say) on standard
// error; a picture that decodes needs no such line, and one that does not is reported by the
// decoding call itself.

// Sends the decoder's warnings and errors nowhere. Once at start, before any picture is read.
void SilenceDecoderMessages();
