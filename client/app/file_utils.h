#pragma once
// File and folder services shared by the pages: the picture search of a folder, file sizes and
// their display text, time-stamp names.
#include <cstddef>
#include <string>
#include <vector>

// The batch page's limit.
inline constexpr std::size_t kMaxScannedPictures = 100;

// Appends to paths the pictures found in folder and its sub-folders, depth first in listing
// order, at most limit in all; extensions are compared case-sensitively, and only regular files
// (or links to them) are pictures. True when a picture was met, taken or not. Unreadable folders
// are skipped, a read error ends the listing of its folder, and linked folders are not followed.
bool ScanFolderForPictures(const std::wstring& folder, std::vector<std::wstring>& paths,
                           std::size_t limit = kMaxScannedPictures);
// The size of a file in bytes; 0 when it cannot be read.
double GetFileSizeBytes(const std::wstring& path);
// "%0.2f" followed by Byte, KB, MB, GB or TB.
std::wstring FormatSizeText(double bytes);
// The local date and time as "%Y-%m-%d_%H-%M-%S".
std::wstring MakeTimestampName();
