#pragma once
// Tesseract separates every recognised symbol of a CJK line with a space; Chinese and Japanese
// text reads naturally only without them. Korean is written with spaces between words and with
// Western punctuation, so Hangul is not one of these characters.
#include <string>

// True for Han, kana, CJK punctuation and full-width forms.
bool IsCjkCharacter(char32_t c);
// The UTF-8 line without the spaces that stand between two CJK characters; spaces next to other
// characters stay.
std::string DropSpacesBetweenCjk(const std::string& utf8);
