#pragma once
// Light text on a dark ground made dark on light before recognition, region by region: both
// engines read dark on light best, and a screen mixes both (a dark terminal or title bar beside
// a light page).
#include "services/recognition/picture_decode.h"

// Which grounds are dark: those below the middle grey, or also those well below the picture's
// own ground (a mid-blue title bar on a light dialog).
enum class DarkGrounds { kBelowMiddle, kBelowPage };

// The picture with every dark-ground region that holds light text inverted, of the same depth;
// null when it has none (or Leptonica fails), and the picture is read as it is.
PixPtr WithDarkGroundInverted(Pix* picture, DarkGrounds grounds);
