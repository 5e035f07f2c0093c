#pragma once
// Messages to the capture window (wParam and lParam 0), sent by its tool bar.
#include "kit/ui/types.h"

constexpr UINT UM_CAPTURE_CANCEL = 2139;
constexpr UINT UM_CAPTURE_FINISH = 2140;
