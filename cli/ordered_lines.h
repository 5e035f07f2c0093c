#pragma once
// The recogniser's result lines, printed in the order of the input whatever order the pictures
// end in: "PATH<TAB>outcome<TAB>result file or -", further result files in further fields,
// fields escaped.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class OrderedLines {
 public:
  explicit OrderedLines(std::FILE* out) : m_out(out) {}

  // Reserves the next line for a picture shown as path (narrow bytes); returns its number.
  std::size_t Reserve(const std::string& path);
  // Completes a line; prints every completed line not yet printed up to the first open one.
  // Any thread.
  void Complete(std::size_t line, const std::string& outcome, const std::vector<std::string>& results = {});
  // Why a line could not be written (a full device, a closed pipe); empty when all were.
  std::string WriteError() const;

 private:
  struct Line {
    std::string path;
    std::string text;
    bool complete = false;
  };

  std::FILE* m_out;
  mutable std::mutex m_lock;
  std::vector<Line> m_lines;
  std::size_t m_printed = 0;
  int m_writeError = 0;
};
