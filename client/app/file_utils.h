#pragma once
// File and folder services shared by the pages: the picture search of a folder, file sizes and
// their display text, time-stamp names.
#include <cstddef>
#include <string>
#include <vector>

// The batch page's limit.
inline constexpr std::size_t kMaxScannedPictures = 100;

// Appends to paths the first limit pictures of folder and its sub-folders in natural name order
// (each folder's entries by name, digits by their value, a sub-folder's pictures at its place);
// returns how many pictures the folder holds in all. Extensions are compared without case, and
// only regular files (or links to them) are pictures. Unreadable folders are skipped, a read error
// ends the listing of its folder, and linked folders are not followed.
std::size_t ScanFolderForPictures(const std::wstring& folder, std::vector<std::wstring>& paths,
                                  std::size_t limit = kMaxScannedPictures);
// Whether a name ends in a picture extension, in any case.
bool IsPictureName(const std::wstring& name);
// Names in natural order: runs of digits by their value, letters without case.
bool NaturalLess(const std::wstring& a, const std::wstring& b);
// The size of a file in bytes; 0 when it cannot be read.
double GetFileSizeBytes(const std::wstring& path);
// "%0.2f" followed by Byte, KB, MB, GB or TB.
std::wstring FormatSizeText(double bytes);
// The local date and time as "%Y-%m-%d_%H-%M-%S".
std::wstring MakeTimestampName();
