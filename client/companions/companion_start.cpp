/*
 * Checks that the program exists, then spawns it without waiting; a lookup that fails gives false,
 * not an exception.
 */
#include "client/companions/companion_start.h"

#include <filesystem>
#include <system_error>

#include "kit/win/encoding.h"
#include "kit/win/spawn.h"

bool StartCompanion(const std::wstring& program, const std::vector<std::wstring>& args) {
  std::error_code ec;
  if (!std::filesystem::exists(WideToAnsi(program), ec)) return false;
  return SpawnProgram(program, args, false).started;
}
