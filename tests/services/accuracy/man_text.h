#pragma once
// Real sentences for the accuracy corpus: the running text of Debian's manual pages, Chinese
// (zh_CN, zh_TW), Japanese, Korean, French and English, cut into lines of a given length.
#include <string>
#include <vector>

// count lines of at most maxChars characters (whole words for English) from the pages' text, in
// a fixed order spread over all of it; throws std::runtime_error when the pages are missing.
std::vector<std::string> ChineseManLines(std::size_t count, std::size_t maxChars);
std::vector<std::string> EnglishManLines(std::size_t count, std::size_t maxChars);
std::vector<std::string> FrenchManLines(std::size_t count, std::size_t maxChars);
std::vector<std::string> TraditionalChineseManLines(std::size_t count, std::size_t maxChars);
std::vector<std::string> JapaneseManLines(std::size_t count, std::size_t maxChars);
// Korean lines end at a space, as English ones do.
std::vector<std::string> KoreanManLines(std::size_t count, std::size_t maxChars);
