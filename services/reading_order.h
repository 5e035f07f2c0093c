#pragma once
// Reading order of recognised lines, the same for every engine. A vertical gap through lines
// that stand beside each other splits them into columns (read left to right, each top to bottom,
// and split again inside) only where each side is a block of lines down most of the run with no
// tall hole, and, where the two sides' lines stand at the same heights, both are prose; else
// (tables, tags and their descriptions, hanging indents, justified lines) the lines are read
// row by row. A bar of three or more short items (navigation, buttons) is one line and never
// part of columns. Pieces of one line side by side, closer than a gap, join into one line.
#include <vector>

#include "services/recognition_engine.h"

std::vector<TextLine> InReadingOrder(std::vector<TextLine> lines);
