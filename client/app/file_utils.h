#pragma once
// File and folder services shared by the pages: the picture search of a folder, file sizes and
// their display text, time-stamp names.
#include <string>
#include <vector>

inline constexpr int kMaxScannedPictures = 100;

// Appends to paths the pictures found in folder and its sub-folders, depth first in listing
// order, at most 100 in all; extensions are compared case-sensitively. True when a picture was
// met. Unreadable folders are skipped and linked folders are not followed.
bool ScanFolderForPictures(const std::wstring& folder, std::vector<std::wstring>& paths);
// The size of a file in bytes; 0 when it cannot be read.
double GetFileSizeBytes(const std::wstring& path);
// "%0.2f" followed by Byte, KB, MB, GB or TB.
std::wstring FormatSizeText(double bytes);
// The local date and time as "%Y-%m-%d_%H-%M-%S".
std::wstring MakeTimestampName();
