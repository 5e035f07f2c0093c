#pragma once
// Program and user folders. Folder paths end in "/".
#include <string>

// Ids of the special folders the programs ask for.
inline constexpr int kFolderDesktop = 0;
inline constexpr int kFolderAppData = 26;

// Full path of the running program file.
std::wstring GetModulePath();
// The running program's folder with its trailing "/"; empty when the path has no "/".
std::wstring GetModuleFolder();
// Desktop or application data folder, without trailing "/" and without creating it; empty when
// it cannot be told.
std::wstring GetSpecialFolderPath(int folderId);
// The part of a path after its last "/".
std::wstring FileNameOf(const std::wstring& path);
// The folder part of a path including its last "/"; empty when there is none.
std::wstring FolderOf(const std::wstring& path);
// Whether anything is at path (a link by what it points to); false for an empty path.
bool PathExists(const std::wstring& path);
