#pragma once
// Base64 pictures as clients send them: standard alphabet, padded, with line breaks anywhere.
#include <optional>
#include <string>
#include <string_view>

// The bytes, or nothing when text is not valid Base64 apart from CR and LF.
std::optional<std::string> Base64Decode(std::string_view text);
