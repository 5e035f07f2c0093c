#pragma once
#include <string>

// The product version note of a program file as "major.minor.build.revision": an ELF note of the
// given owner name holding four 16-bit parts. Empty when the file is not a program or carries no
// such note.
std::wstring GetProductVersionText(const std::wstring& programPath, const std::string& noteName);
