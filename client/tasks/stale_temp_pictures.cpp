/*
 * Deletes temporary pictures whose owning process is gone, judged by the process number in the
 * file name.
 */
#include "client/tasks/stale_temp_pictures.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "kit/win/encoding.h"

namespace {

// The process number a name "PID-ID.jpg" (or "PID-ID-PAGE.jpg") starts with; 0 when it has none.
pid_t ProcessOf(const std::string& name) {
  long long pid = 0;
  const auto [end, problem] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // Zero and negative numbers are refused because kill() would take them as process groups.
  if (problem != std::errc() || end == name.data() + name.size() || *end != '-' || pid <= 0) return 0;
  if (!name.ends_with(".jpg") || pid != static_cast<pid_t>(pid)) return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 only probes. A process of another user fails with EPERM and still counts as running.
bool Runs(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

void RemoveStaleTempPictures(const std::wstring& folder) {
  // With an error code, a folder that cannot be opened gives an empty loop.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(WideToAnsi(folder), error)) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) continue;
    const pid_t pid = ProcessOf(entry.path().filename().string());
    if (pid != 0 && !Runs(pid)) std::filesystem::remove(entry.path(), ignored);
  }
}
