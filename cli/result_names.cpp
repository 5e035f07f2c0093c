/*
 * Hands out result names by trying candidates 0, 1, 2 and so on until Take can insert one; only
 * names of this run count, not files on disk.
 */
#include "cli/result_names.h"

#include <filesystem>

#include "client/tasks/result_names.h"
#include "kit/win/encoding.h"

bool ResultNames::Take(const std::wstring& path) {
  std::error_code error;
  // Normalised so that "a/./b.txt" and "a/b.txt" count as one name.
  std::filesystem::path key = std::filesystem::absolute(WideToAnsi(path), error);
  return m_taken.insert(key.lexically_normal().string()).second;
}

ResultNames::Choice ResultNames::Claim(const std::wstring& folder, const std::wstring& fileName,
                                       const std::wstring& extension) {
  int n = 0;
  while (!Take(ResultNameCandidate(folder, fileName, n, extension))) ++n;
  return {ResultNameCandidate(folder, fileName, n, extension), n};
}
