#include "client/main/avatar_download.h"

#include <atomic>
#include <cstdio>

#include "client/app/private_files.h"
#include "client/net/http.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"

namespace {
// Each download has a partial file of its own, so two sign-ins in a row never write into one.
std::atomic<unsigned> g_downloads{0};
}  // namespace

bool DownloadAvatar(const std::wstring& url, const std::wstring& avatarPath) {
  const std::wstring partial = avatarPath + L"." + std::to_wstring(++g_downloads) + L".part";
  const std::string partialPath = WideToAnsi(partial);
  const HttpDownloadResult result = HttpDownload(url, partial);
  Image picture;
  const bool good = result.code == CURLE_OK && result.status == 200 && picture.Load(partialPath);
  if (good) MakePrivateFile(partial);
  if (good && std::rename(partialPath.c_str(), WideToAnsi(avatarPath).c_str()) == 0) return true;
  std::remove(partialPath.c_str());
  return false;
}
