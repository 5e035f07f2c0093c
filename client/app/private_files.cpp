/*
 * Creates folders and narrows modes to the owner, using error codes so that a refused change does
 * not throw.
 */
#include "client/app/private_files.h"

#include <filesystem>
#include <system_error>

#include "kit/win/encoding.h"

namespace fs = std::filesystem;

bool MakePrivateFolder(const std::wstring& folder) {
  std::error_code error;
  const fs::path path = WideToAnsi(folder);
  fs::create_directories(path, error);
  if (error) return false;
  // Applied to an existing folder too, replacing wider rights; the parents' modes are not touched.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

void MakePrivateFile(const std::wstring& path) {
  std::error_code ignored;
  fs::permissions(WideToAnsi(path), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ignored);
}
