/*
 * Splits the parameter text into arguments, spawns the program and waits; the two public calls
 * differ only in which part of the result they return.
 */
#include "client/companions/run_installer.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "kit/win/encoding.h"
#include "kit/win/spawn.h"

namespace {

std::optional<std::vector<std::wstring>> SplitParameters(const std::wstring& parameters) {
  const std::string text = WideToUtf8(parameters);
  // g_shell_parse_argv reports an error for a blank command line, so blank text is answered here
  // as no arguments.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::vector<std::wstring>{};
  gchar** argv = nullptr;
  // Fails on text such as an unclosed quote; nullopt then keeps the program from starting.
  if (!g_shell_parse_argv(text.c_str(), nullptr, &argv, nullptr)) return std::nullopt;
  std::unique_ptr<gchar*, decltype(&g_strfreev)> owned(argv, &g_strfreev);
  std::vector<std::wstring> args;
  for (gchar** a = argv; *a; ++a) args.push_back(Utf8ToWide(*a));
  return args;
}

SpawnResult RunWaiting(const std::wstring& path, const std::wstring& parameters) {
  std::error_code ec;
  if (!std::filesystem::exists(WideToAnsi(path), ec)) return {};
  std::optional<std::vector<std::wstring>> args = SplitParameters(parameters);
  if (!args) return {};
  return SpawnProgram(path, *args, true);
}

}  // namespace

bool MakeExecutable(const std::wstring& path) {
  // Sets the mode to 0700, which also takes away whatever access group and others had.
  return chmod(WideToAnsi(path).c_str(), S_IRWXU) == 0;
}

bool RunAndWait(const std::wstring& path, const std::wstring& parameters) {
  return RunWaiting(path, parameters).started;
}

std::optional<int> RunAndWaitForExit(const std::wstring& path, const std::wstring& parameters) {
  return RunWaiting(path, parameters).exitCode;
}
