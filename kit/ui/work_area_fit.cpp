/*
 * Works out how a window fits a work area: FitScale picks the factor, Scaled turns it into whole
 * pixels and KeepInside moves the corner.
 */
#include "kit/ui/work_area_fit.h"

#include <algorithm>
#include <cmath>

double FitScale(SIZE size, const RECT& workArea) {
  if (size.cx <= 0 || size.cy <= 0 || workArea.IsEmpty()) return 1.0;
  // The tighter side decides: 1000x800 in 800x600 gives min(1, 0.8, 0.75) = 0.75.
  return std::min({1.0, static_cast<double>(workArea.Width()) / size.cx, static_cast<double>(workArea.Height()) / size.cy});
}

POINT KeepInside(POINT at, SIZE shown, const RECT& workArea) {
  if (workArea.IsEmpty()) return at;
  return {std::max(workArea.left, std::min(at.x, workArea.right - shown.cx)),
          std::max(workArea.top, std::min(at.y, workArea.bottom - shown.cy))};
}

SIZE Scaled(SIZE size, double scale) {
  // Rounds up, but the small subtraction stops floating-point noise from adding a pixel.
  return {static_cast<int>(std::ceil(size.cx * scale - 1e-9)), static_cast<int>(std::ceil(size.cy * scale - 1e-9))};
}
