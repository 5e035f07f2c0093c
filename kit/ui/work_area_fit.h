#pragma once
// Top-level windows on small screens: drawn scaled down when the work area is smaller than the
// window, and kept inside it so the title bar and its buttons can be reached.
#include "kit/ui/types.h"

// The factor a window of size is drawn at in workArea: 1, or less when it does not fit.
double FitScale(SIZE size, const RECT& workArea);
// The top-left corner nearest to at that keeps a window shown at size shown inside workArea
// (its top-left corner inside when it is larger).
POINT KeepInside(POINT at, SIZE shown, const RECT& workArea);
// size at scale, as many pixels as it covers on the screen.
SIZE Scaled(SIZE size, double scale);
