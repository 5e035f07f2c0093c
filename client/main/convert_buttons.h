#pragma once
// The three convert controls of a page in the bottom bar: start button, recognising label and
// view-file button, shown and enabled by the page's state.
#include "client/ui/main_messages.h"
#include "kit/ui/ui.h"

struct ConvertButtons {
  CButtonUI* start = nullptr;
  CLabelUI* recognising = nullptr;
  CButtonUI* viewFile = nullptr;
};

void ApplyConvertButtonState(const ConvertButtons& buttons, ConvertButtonState state);
