#pragma once
// Which characters a script sets with spaces between its words and which without: Chinese and
// Japanese run on without them, Korean and the alphabets separate words with them.
// Code points, not locale classes, so every program and locale decides the same.

// True for Han, kana, Hangul, CJK punctuation and full-width forms.
bool IsCjkCharacter(char32_t c);
// Han, kana, CJK punctuation and full-width forms (not Hangul, whose words stand apart).
bool IsSetWithoutSpaces(char32_t c);
// Whether two lines of one text, the first ending in before and the next starting with after,
// join with a space: words of spaced scripts (letters or digits, or a closing mark after one)
// on both sides do; Chinese and Japanese, and a word broken at a hyphen, run on.
bool LinesJoinWithSpace(char32_t before, char32_t after);
