/*
 * Clears libtiff's process-wide warning and error handlers, so neither prints.
 */
#include "kit/image/decoder_messages.h"

#include <tiffio.h>

void SilenceDecoderMessages() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
}
