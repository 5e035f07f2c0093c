/*
 * Builds the n-th name to try for a result file by plain joining, so folder must already end in
 * its separator.
 */
#include "client/tasks/result_names.h"

#include "client/tasks/result_file.h"

std::wstring ResultNameCandidate(const std::wstring& folder, const std::wstring& fileName, int n,
                                 const std::wstring& extension) {
  if (n == 0) return folder + ResultBaseName(fileName) + extension;
  if (n == 1) return folder + fileName + extension;
  return folder + fileName + L" (" + std::to_wstring(n) + L")" + extension;
}
