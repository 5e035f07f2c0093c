#pragma once
// INI files read and written as plain key=value text.
#include <string>

// The key's value, or fallback when the file, section or key is missing.
std::wstring IniReadString(const std::wstring& path, const std::wstring& section,
                           const std::wstring& key, const std::wstring& fallback);
// Sets the key, keeping the rest of the file; creates the file when missing.
bool IniWriteString(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                    const std::wstring& value);
