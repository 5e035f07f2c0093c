#pragma once
// Format ids of picture files chosen from their names.
#include <string>

// The id of the extension after the last "." (any case); 0 (detect) for others or no dot.
int ImageFormatFromExtension(const std::wstring& path);
