#include "client/tasks/result_file.h"

#include <cstdio>

#include "kit/win/encoding.h"

std::wstring ResultBaseName(const std::wstring& fileName) {
  const std::size_t dot = fileName.rfind(L'.');
  return dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
}

bool WriteResultFile(const std::wstring& path, const std::string& text) {
  const std::string file = WideToAnsi(path);
  // An unrepresentable character would turn into "?" and name another file.
  if (file.empty() || AnsiToWide(file.data(), file.size()) != path) return false;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}
