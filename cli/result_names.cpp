#include "cli/result_names.h"

#include <filesystem>

#include "client/tasks/result_file.h"
#include "kit/win/encoding.h"

bool ResultNames::Take(const std::wstring& path) {
  std::error_code error;
  std::filesystem::path key = std::filesystem::absolute(WideToAnsi(path), error);
  return m_taken.insert(key.lexically_normal().string()).second;
}

ResultNames::Choice ResultNames::Claim(const std::wstring& folder, const std::wstring& fileName) {
  const std::wstring usual = folder + ResultBaseName(fileName) + L".txt";
  if (Take(usual)) return {usual, false};
  std::wstring path = folder + fileName + L".txt";
  for (int n = 2; !Take(path); ++n) path = folder + fileName + L" (" + std::to_wstring(n) + L").txt";
  return {path, true};
}
