#pragma once
#include <string>

// The contents of a JSON string (RFC 8259): the short escapes, other control characters as \u
// with upper-case digits, every other byte as it is, so locale-encoded text stays as it is.
std::string JsonEscape(const std::string& text);
