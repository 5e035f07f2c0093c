/*
 * Starts the server program as a child process, learns its port from the line it prints, and ends
 * it again. The constructor spawns it with a pipe as standard output, reads the pipe in
 * WaitForListening, and then loads the cloud account from the data folder. The process id and the
 * pipe's read end are held until Stop, which the destructor and the constructor's later failure
 * paths also use.
 */
#include "tests/support/local_server.h"

#include <fcntl.h>
#include <json/json.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kListening = "listening on https://localhost:";

// Reads the server's output into text until the listening line; the port, or 0 on end or
// time-out.
int WaitForListening(int fd, Clock::time_point deadline, std::string& text) {
  // Holds the unfinished last line between reads, since a read can end in the middle of the
  // listening line.
  std::string pending;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The remaining time is cut to whole milliseconds, so 0.4 ms would become 0 and poll would
    // return at once; adding 1 makes it wait. Time-outs and interrupted calls go back to the
    // deadline check.
    if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char block[512];
    ssize_t n = read(fd, block, sizeof block);
    // End of file means that the server has closed its output, normally by exiting, so there is no
    // point in waiting for the deadline.
    if (n <= 0) return 0;
    pending.append(block, static_cast<std::size_t>(n));
    text.append(block, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.starts_with(kListening)) return std::atoi(line.c_str() + kListening.size());
    }
  }
  return 0;
}

LocalCloudAccount ReadAccount(const std::filesystem::path& path) {
  std::ifstream in(path);
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  if (!in || !Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {root["hwusername"].asString(), root["hwpassword"].asString(),
          root["hwdomainname"].asString(), root["hwregion"].asString()};
}

// Standard output goes to outputFd; standard error stays the test's own when errorFile is empty.
pid_t Spawn(const std::vector<std::string>& args, int outputFd,
            const std::filesystem::path& errorFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
  if (!errorFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A blocked signal mask and ignored signals survive exec. Resetting them lets the SIGTERM sent
  // by Stop reach the server whatever the test process has set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

std::filesystem::path LocalServer::ProgramPath() {
  return std::filesystem::path(PELORN_BIN_DIR) / "pelornocr-server";
}

LocalServer::LocalServer(const std::filesystem::path& dataFolder,
                         const std::vector<std::string>& extraArgs,
                         const std::filesystem::path& errorFile, ServerPort port) {
  if (dataFolder.empty()) {
    m_ownFolder = std::make_unique<TempFolder>("pelorn-server");
    m_dataFolder = m_ownFolder->path();
  } else {
    m_dataFolder = dataFolder;
  }
  std::vector<std::string> args{ProgramPath().string(), "--data", m_dataFolder.string()};
  // Extra arguments follow the port option; for kKept no port is passed.
  if (port == ServerPort::kAnyFree) args.insert(args.end(), {"--port", "0"});
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());

  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of child processes; the copy that dup2 makes as the
  // server's standard output does not carry the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  m_pid = Spawn(args, pipeFds[1], errorFile);
  // The test must drop its own write end, or the read end would never report end of file when the
  // server exits.
  close(pipeFds[1]);
  m_output = pipeFds[0];
  if (m_pid < 0) {
    close(m_output);
    throw std::runtime_error("cannot start " + args[0]);
  }
  m_port = WaitForListening(m_output, Clock::now() + std::chrono::minutes(1), m_startOutput);
  if (m_port <= 0) {
    Stop();
    throw std::runtime_error("pelornocr-server did not start listening");
  }
  m_baseAddress = "https://localhost:" + std::to_string(m_port);
  try {
    m_account = ReadAccount(m_dataFolder / "cloud-account.json");
  } catch (...) {
    Stop();  // the destructor does not run when the constructor throws
    throw;
  }
}

LocalServer::~LocalServer() { Stop(); }

int LocalServer::Stop() {
  // m_pid is -1 after the first stop, so the destructor does nothing after an explicit Stop().
  if (m_pid <= 0) return -1;
  kill(m_pid, SIGTERM);
  int status = 0;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  pid_t done = 0;
  while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running after 20 seconds; after SIGKILL the blocking wait reaps it, and the result is -1
  // because it did not exit by itself.
  if (done == 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
  }
  m_pid = -1;
  close(m_output);
  m_output = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
