/*
 * Shows job progress in a form that suits the output, chosen once at construction by asking
 * whether it is a terminal.
 */
#include "cli/progress_report.h"

#include <unistd.h>

ProgressReport::ProgressReport(std::FILE* out) : m_out(out), m_terminal(isatty(fileno(out))) {}

void ProgressReport::Show(const std::string& path, int progress) {
  if (m_terminal) {
    std::fprintf(m_out, "\r\033[K%s %d%%", path.c_str(), progress);
    m_lineOpen = true;
  } else {
    // Whole tens: 40 to 49 all give step 4, so one line is printed for them while the path stays
    // the same.
    const int step = progress / 10;
    if (path == m_lastPath && step == m_lastStep) return;
    std::fprintf(m_out, "%s %d%%\n", path.c_str(), progress);
    m_lastPath = path;
    m_lastStep = step;
  }
  std::fflush(m_out);
}

void ProgressReport::Clear() {
  if (!m_lineOpen) return;
  std::fputs("\r\033[K", m_out);
  std::fflush(m_out);
  m_lineOpen = false;
}
