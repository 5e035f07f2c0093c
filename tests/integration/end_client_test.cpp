// Before installing, the update program ends the running client: a "PelornOCR" of its own user,
// never one of another user. The check runs in a PID namespace of its own, where the only
// clients are the ones started here, so no client of anything else on the machine can be ended.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "updater/install_task.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

enum Outcome : int { kPassed = 0, kOtherEnded = 1, kOwnNotEnded = 2, kNoNamespace = 77 };

pid_t Spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : 0;
}

// Waits until the process runs the program (setpriv execs it after switching users).
bool RunsProgram(pid_t pid, const fs::path& program) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == program) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The first process of the namespace: everything else in it ends when it returns.
Outcome CheckInNamespace(const fs::path& client) {
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
    return kNoNamespace;
  const pid_t other = Spawn({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                             "--clear-groups", client.string(), "60"});
  if (other == 0 || !RunsProgram(other, client)) return kNoNamespace;
  const bool endedOther = EndRunningClient();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (endedOther || waitpid(other, nullptr, WNOHANG) != 0) return kOtherEnded;

  const pid_t own = Spawn({client.string(), "60"});
  if (own == 0 || !RunsProgram(own, client)) return kNoNamespace;
  if (!EndRunningClient() || waitpid(own, nullptr, 0) != own) return kOwnNotEnded;
  return kPassed;
}

// A copy of sleep named like the client, in a folder every user may read.
class ClientStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("pelorn-end-client-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder, readable);
    client = folder / "PelornOCR";
    fs::copy_file("/bin/sleep", client, fs::copy_options::overwrite_existing);
    fs::permissions(client, readable);
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  fs::path client;
};

}  // namespace

TEST_F(ClientStandIn, ClientOfAnotherUserIsNeverEnded) {
  if (getuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNoNamespace);
    const pid_t first = fork();
    if (first == 0) _exit(CheckInNamespace(client));
    int status = 0;
    _exit(first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status)
              ? WEXITSTATUS(status)
              : kNoNamespace);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "no PID namespace, or setpriv could not switch users";
  EXPECT_NE(WEXITSTATUS(status), kOtherEnded) << "the client of another user was ended";
  EXPECT_NE(WEXITSTATUS(status), kOwnNotEnded) << "the user's own client was not ended";
  EXPECT_EQ(WEXITSTATUS(status), kPassed);
}
