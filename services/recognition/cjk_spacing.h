#pragma once
// Tesseract separates every recognised symbol of a CJK line with a space; Chinese and Japanese
// text reads naturally only without them (Korean keeps the spaces between its words).
#include <string>

#include "kit/win/text_scripts.h"

// The UTF-8 line without the spaces that stand between two characters set without spaces
// (IsSetWithoutSpaces); spaces next to other characters stay.
std::string DropSpacesBetweenCjk(const std::string& utf8);
