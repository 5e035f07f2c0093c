#pragma once
// Light text on a dark ground made dark on light before recognition, region by region: both
// engines read dark on light best, and a screen mixes both (a dark terminal or title bar beside
// a light page).
#include "services/picture_decode.h"

// The picture with every dark-ground region inverted, of the same depth; null when it has no
// dark ground (or Leptonica fails), and the picture is read as it is.
PixPtr WithDarkGroundInverted(Pix* picture);
