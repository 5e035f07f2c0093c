/*
 * Holds finished lines back until all earlier ones are finished. One lock guards the lines, the
 * print position and the first write error.
 */
#include "cli/ordered_lines.h"

#include <cerrno>
#include <cstring>

#include "cli/field_escape.h"

std::size_t OrderedLines::Reserve(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.push_back({path});
  return m_lines.size() - 1;
}

void OrderedLines::Complete(std::size_t line, const std::string& outcome,
                            const std::vector<std::string>& results) {
  std::lock_guard<std::mutex> guard(m_lock);
  // An unreserved number throws std::out_of_range.
  Line& entry = m_lines.at(line);
  entry.text = EscapeField(entry.path) + "\t" + outcome;
  if (results.empty()) entry.text += "\t-";
  for (const std::string& result : results) entry.text += "\t" + EscapeField(result);
  entry.text += "\n";
  entry.complete = true;
  for (; m_printed < m_lines.size() && m_lines[m_printed].complete; ++m_printed) {
    const std::string& text = m_lines[m_printed].text;
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size() && !m_writeError)
      m_writeError = errno;
  }
  // Flushing brings buffered write errors to light here.
  if (std::fflush(m_out) != 0 && !m_writeError) m_writeError = errno;
}

std::string OrderedLines::WriteError() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_writeError ? std::strerror(m_writeError) : "";
}
