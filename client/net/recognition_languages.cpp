/*
 * Looks a tag up in the fixed list character by character, ignoring case, so "ZH-hans" gives
 * "zh-Hans" and "zh" matches nothing.
 */
#include "client/net/recognition_languages.h"

#include <algorithm>
#include <cctype>

std::string KnownRecognitionLanguage(std::string_view tag) {
  for (std::string_view known : kRecognitionLanguages) {
    if (std::ranges::equal(known, tag, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return std::string(known);
  }
  return {};
}
