#pragma once
// Reading order of recognised lines, the same for every engine. A vertical gap through lines
// that stand beside each other splits them into columns (read left to right, each top to bottom,
// and split again inside) only where each side is a block of lines with no tall hole, down most
// of the run or a few lines stacked beside a taller column; where the two sides' lines stand at
// the same heights only for a sidebar right of a page, or typeset prose of four lines or more a
// side with a gutter wider than a terminal's field gaps. Else (tables, tags and their
// descriptions, hanging indents, justified lines, terminal listings) the lines are read row by
// row. A bar of three or more short items (navigation, buttons) is one line and never part of
// columns. Pieces of one line side by side, less than one and a half gaps apart, join into one
// line; a line read across a column gutter, its text spaced there, is split into its two.
#include <vector>

#include "services/recognition/recognition_engine.h"

std::vector<TextLine> InReadingOrder(std::vector<TextLine> lines);
