#pragma once
// The data folder holds captures, prepared pictures and the saved sign-in: only the user may read
// them, whatever the umask.
#include <string>

// Creates the folder (and its parents) when missing and makes it owner-only (0700).
bool MakePrivateFolder(const std::wstring& folder);
// Makes an existing file owner-only (0600); nothing for a missing one.
void MakePrivateFile(const std::wstring& path);
