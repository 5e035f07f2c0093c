#pragma once
#include <string>

// The product version note of a program file as "major.minor.build.revision"; empty when the file
// is not a program or carries no note.
std::wstring GetProductVersionText(const std::wstring& programPath);
