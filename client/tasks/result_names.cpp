#include "client/tasks/result_names.h"

#include "client/tasks/result_file.h"

std::wstring ResultNameCandidate(const std::wstring& folder, const std::wstring& fileName, int n) {
  if (n == 0) return folder + ResultBaseName(fileName) + L".txt";
  if (n == 1) return folder + fileName + L".txt";
  return folder + fileName + L" (" + std::to_wstring(n) + L").txt";
}
