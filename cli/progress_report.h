#pragma once
// Progress of the running job on standard error: one line rewritten in place on a terminal,
// a line every 10 per cent otherwise.
#include <cstdio>
#include <string>

class ProgressReport {
 public:
  explicit ProgressReport(std::FILE* out);
  void Show(const std::string& path, int progress);
  // Ends a rewritten line before other output.
  void Clear();

 private:
  std::FILE* m_out;
  bool m_terminal;
  bool m_lineOpen = false;
  std::string m_lastPath;
  int m_lastStep = -1;
};
