#pragma once
// A value placed in an address as one path segment.
#include <string>

// Everything but letters, digits, "-", "_" and "~" is encoded (the dot too, so that "." and ".."
// never become path steps), from the value's UTF-8 bytes.
std::wstring EncodePathSegment(const std::wstring& value);
