#pragma once
// The languages a recognition may be asked for, as BCP 47 tags.
#include <string>
#include <string_view>

// "auto" (Chinese and English), "zh-Hans", "zh-Hant", "ja", "ko", "en", "fr", "de", "es", "it", "pt".
inline constexpr std::string_view kRecognitionLanguages[] = {"auto", "zh-Hans", "zh-Hant", "ja", "ko", "en",
                                                             "fr",   "de",      "es",      "it", "pt"};

// The tag as listed when tag names one of them (tags ignore case); empty otherwise.
std::string KnownRecognitionLanguage(std::string_view tag);
