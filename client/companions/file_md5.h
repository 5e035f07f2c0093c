#pragma once
// Digests of downloaded installers.
#include <string>

// MD5 of the file's bytes as 32 lower-case hexadecimal digits; empty when the file is missing or
// cannot be read.
std::wstring FileMd5Hex(const std::wstring& path);

// Whether a computed digest matches the expected one, without regard to case. An empty digest on
// either side never matches, so a missing file or a missing expectation never passes.
bool DigestMatches(const std::wstring& actual, const std::wstring& expected);
