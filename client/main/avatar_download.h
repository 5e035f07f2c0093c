#pragma once
// The signed-in user's picture, fetched into the data folder without ever spoiling the one there.
#include <string>

// Downloads url beside avatarPath and renames it over avatarPath only when the answer was 200 and
// decodes as a picture; anything else leaves avatarPath as it was. True when it was replaced.
bool DownloadAvatar(const std::wstring& url, const std::wstring& avatarPath);
