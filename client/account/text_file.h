#pragma once
// Whole-file text reading and writing for the saved sign-in.
#include <string>

// The file's bytes as wide text (locale's character set); empty when it cannot be read.
std::wstring ReadTextFile(const std::wstring& path);
// Creates or truncates the file, readable and writable by its owner only, and writes text as it
// is; false when the file cannot be written.
bool WriteTextFile(const std::string& text, const std::wstring& path);
