#pragma once
// Starting programs (argument vector, no shell) and opening documents or addresses with the
// desktop's default application.
#include <optional>
#include <string>
#include <vector>

struct SpawnResult {
  bool started = false;
  // The exit code when waited for and the program exited normally.
  std::optional<int> exitCode;
};

// Starts program with args; when wait is set, returns after it ended.
SpawnResult SpawnProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                         bool wait);
// Opens a document or an address with the default application; false when none could.
bool OpenWithDefaultApp(const std::wstring& target);
