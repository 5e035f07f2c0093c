#pragma once
// The dimming around a selection: black at the given opacity over everything outside it, or over
// the whole area while the selection has no width or height.
#include <cairo.h>

#include "kit/ui/types.h"

void DimOutside(cairo_t* cr, const RECT& selection, int width, int height, double alpha);
