/*
 * Checks the listing and ending of processes against real children: copies of sleep started under
 * a name of their own. A test starts a child, waits until /proc shows the expected program, calls
 * the function and then looks at whether the child has ended. The fixture remembers the children
 * it started and kills and reaps them at the end, whatever the test did.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "kit/win/process_list.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// A copy of sleep under a name no other process has, in a folder every user may read.
class Sleeper : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("kit_process_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Once the process id has three digits the name is longer than the 15 characters Linux keeps
    // as a process's short name. A match on that short name alone would therefore fail here.
    name = "PelornSleeper" + std::to_string(getpid());
    program = folder / name;
    // A real copy is needed: /proc/<pid>/exe shows the resolved file, so a link would appear as
    // sleep itself.
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                 fs::perms::group_read | fs::perms::others_read);
  }
  void TearDown() override {
    for (pid_t pid : started) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(folder);
  }

  // Takes the arguments by value because the pointer array points into these strings. The first
  // must be a full path, as posix_spawn does not search PATH. Returns 0 when the start fails, and
  // only started children are remembered.
  pid_t Start(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return 0;
    started.push_back(pid);
    return pid;
  }
  pid_t StartSleeper() { return Start({program.string(), "60"}); }

  // Whether the process runs our copy: waits for a wrapper's exec.
  static bool RunsProgram(pid_t pid, const fs::path& program) {
    // Tries 500 times with 10 ms between, so about 5 seconds at most. An unreadable link gives an
    // empty path and just counts as not yet.
    for (int i = 0; i < 500; ++i) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // WNOHANG returns 0 while the child runs. Once it has ended this call also reaps it, so the
  // answer is true only once for each child.
  static bool HasEnded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
  }
  static bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
      if (HasEnded(pid)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path folder;
  std::string name;
  fs::path program;
  std::vector<pid_t> started;
};

}  // namespace

TEST_F(Sleeper, OwnProcessesAreListedWithTheirProgramName) {
  pid_t pid = StartSleeper();
  ASSERT_TRUE(RunsProgram(pid, program));
  bool found = false;
  for (const auto& p : ListUserProcesses())
    found = found || (p.pid == pid && p.fileName == std::wstring(name.begin(), name.end()));
  EXPECT_TRUE(found);
}

TEST_F(Sleeper, OnlyTheExactNameIsEndedNeverOneDifferingInCase) {
  // The lower-case program starts first, so it comes first in /proc order.
  std::string lower = name;
  // Lowering the name gives a second program that differs from the wanted one in case alone.
  for (auto& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const fs::path lowerProgram = folder / lower;
  fs::copy_file(program, lowerProgram);
  pid_t other = Start({lowerProgram.string(), "60"});
  pid_t wanted = StartSleeper();
  ASSERT_TRUE(RunsProgram(other, lowerProgram));
  ASSERT_TRUE(RunsProgram(wanted, program));
  std::string shouted = name;
  for (auto& c : shouted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // No process bears the upper-case name, so a comparison that ignored case would show here by
  // returning true.
  EXPECT_FALSE(TerminateProcessByName(std::wstring(shouted.begin(), shouted.end())));
  ASSERT_TRUE(TerminateProcessByName(std::wstring(name.begin(), name.end())));
  EXPECT_TRUE(EndsSoon(wanted));
  // A signal sent to the wrong process by mistake gets time to work before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(HasEnded(other));
  // EndsSoon has reaped the child, so its /proc entry is gone and the same name now finds nothing.
  EXPECT_FALSE(TerminateProcessByName(std::wstring(name.begin(), name.end())));
}

TEST_F(Sleeper, ProcessOfAnotherUserIsNeverEnded) {
  if (getuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  // setpriv changes the user and then executes the copy under the same process id. That is why the
  // test waits for RunsProgram before it tries to end the process.
  pid_t pid = Start({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                     program.string(), "60"});
  if (pid == 0 || !RunsProgram(pid, program)) GTEST_SKIP() << "setpriv could not switch users";
  EXPECT_FALSE(TerminateProcessByName(std::wstring(name.begin(), name.end())));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(HasEnded(pid));
}
