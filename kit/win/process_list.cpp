/*
 * Lists the calling user's processes by walking the numeric folders of /proc, keeping those whose
 * status file gives the caller's real user id and whose exe link can be read. Ending a process by
 * name takes a fresh list on each call and signals the first match, so nothing is cached between
 * calls.
 */
#include "kit/win/process_list.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

// The real user id from /proc/<pid>/status; false when it cannot be read.
bool RealUserOf(const std::filesystem::path& procDir, uid_t& uid) {
  std::ifstream status(procDir / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Uid:", 0) != 0) continue;
    // The line holds several ids, the real one first. Position 4 is just past "Uid:", and the
    // stream skips the blank before the number.
    std::istringstream fields(line.substr(4));
    unsigned long real = 0;
    if (!(fields >> real)) return false;
    uid = static_cast<uid_t>(real);
    return true;
  }
  return false;
}

}  // namespace

std::vector<ProcessEntry> ListUserProcesses() {
  std::vector<ProcessEntry> processes;
  const uid_t me = getuid();
  // With an error code, a /proc that cannot be opened gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    uid_t owner = 0;
    if (!RealUserOf(entry.path(), owner) || owner != me) continue;
    char target[4096];
    // readlink adds no terminating null, so the string below is built from the returned length.
    ssize_t n = readlink((entry.path() / "exe").c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string program(target, static_cast<std::size_t>(n));
    // A program file replaced while it runs is still the same program.
    const std::string deleted = " (deleted)";
    if (program.size() > deleted.size() && program.ends_with(deleted))
      program.resize(program.size() - deleted.size());
    processes.push_back({std::stoi(name), FileNameOf(AnsiToWide(program.data(), program.size()))});
  }
  return processes;
}

bool TerminateProcessByName(const std::wstring& fileName) {
  // File names carry case here: "Tool" is not "tool".
  for (const auto& process : ListUserProcesses())
    if (process.fileName == fileName) return kill(process.pid, SIGTERM) == 0;
  return false;
}
