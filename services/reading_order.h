#pragma once
// Reading order of recognised lines, the same for every engine: where a vertical gap runs
// through lines that stand beside each other, they are columns, read left to right, each top to
// bottom (and split again inside); pieces of one line side by side, closer than a gap, join
// into one line.
#include <vector>

#include "services/recognition_engine.h"

std::vector<TextLine> InReadingOrder(std::vector<TextLine> lines);
