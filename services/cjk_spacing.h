#pragma once
// Tesseract separates every recognised symbol of a CJK line with a space; Chinese text reads
// naturally only without them.
#include <string>

// True for Han, kana, Hangul, CJK punctuation and full-width forms.
bool IsCjkCharacter(char32_t c);
// The UTF-8 line without the spaces that stand between two CJK characters; spaces next to other
// characters stay.
std::string DropSpacesBetweenCjk(const std::string& utf8);
