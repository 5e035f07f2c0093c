/*
 * Finds the running program's file and the user's desktop and data folders, and cuts paths at
 * their last slash. Bytes from the system become wide text through AnsiToWide, and PathExists
 * turns them back with WideToAnsi, so a name with bytes invalid in the locale's set still reaches
 * the file it names.
 */
#include "kit/win/folders.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kit/win/encoding.h"

std::wstring GetModulePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no closing NUL, so the length goes along; a failure (-1) gives an empty path.
  if (n <= 0) return {};
  return AnsiToWide(buffer, static_cast<std::size_t>(n));
}

std::wstring GetModuleFolder() { return FolderOf(GetModulePath()); }

std::wstring FileNameOf(const std::wstring& path) {
  auto slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FolderOf(const std::wstring& path) {
  auto slash = path.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool PathExists(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(WideToAnsi(path), error);
}

namespace {

std::wstring StripSlash(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  return path;
}

std::wstring HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return AnsiToWide(home);
  return AnsiToWide(g_get_home_dir());
}

}  // namespace

std::wstring GetSpecialFolderPath(int folderId) {
  if (folderId == kFolderAppData) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The XDG rules allow only absolute paths here; a relative one is ignored.
    if (data && data[0] == '/') return StripSlash(AnsiToWide(data));
    std::wstring home = HomeFolder();
    return home.empty() ? home : StripSlash(home) + L"/.local/share";
  }
  if (folderId == kFolderDesktop) {
    // GLib keeps these folders cached; without the reload a desktop moved while the program runs
    // would go unnoticed.
    g_reload_user_special_dirs_cache();
    const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    std::wstring home = StripSlash(HomeFolder());
    if (desktop && *desktop && AnsiToWide(desktop) != home) return StripSlash(AnsiToWide(desktop));
    return home.empty() ? home : home + L"/Desktop";
  }
  return {};
}
