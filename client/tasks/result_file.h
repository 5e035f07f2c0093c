#pragma once
// The text files batch jobs write.
#include <string>

// Base name of a picture file: its name up to the last "."; a name without "." whole.
std::wstring ResultBaseName(const std::wstring& fileName);
// Writes the recognised text byte for byte (no mark, no added line break), replacing the file.
// False when the path cannot be expressed in the narrow character set or the write fails.
bool WriteResultFile(const std::wstring& path, const std::string& text);
