// pelorn-isolated-run PROGRAM [ARG...]: runs a program in a PID namespace of its own, under a
// small init that reaps every process of the namespace and ends when the last one has gone.
// Exits with the program's exit code (128 + the signal when a signal ended it), 125 when the
// namespace could not be made. Tests of the update program run it here: the update program ends
// the user's running client, and there the only one is the test's own. The program gets
// PELORN_ISOLATED=1 in its environment.
#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kNoNamespace = 125;

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The namespace's first process: starts the program, then reaps until no process is left.
[[noreturn]] void RunInit(char** program) {
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    std::perror("pelorn-isolated-run: mount /proc");
    _exit(kNoNamespace);
  }
  const pid_t child = fork();
  if (child == 0) {
    execv(program[0], program);
    std::perror("pelorn-isolated-run: exec");
    _exit(127);
  }
  int programStatus = 0;
  for (;;) {
    int status = 0;
    const pid_t ended = wait(&status);
    if (ended == child) programStatus = status;
    if (ended < 0 && errno != EINTR) break;
  }
  _exit(child > 0 ? ExitCodeOf(programStatus) : kNoNamespace);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pelorn-isolated-run PROGRAM [ARG...]\n");
    return kNoNamespace;
  }
  if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::perror("pelorn-isolated-run: new PID namespace");
    return kNoNamespace;
  }
  setenv("PELORN_ISOLATED", "1", 1);
  const pid_t init = fork();
  if (init == 0) RunInit(argv + 1);
  int status = 0;
  while (waitpid(init, &status, 0) < 0) {
    if (errno != EINTR) return kNoNamespace;
  }
  // With its init gone, the namespace takes no new process, not even the leak checker's thread
  // that exit handlers of a sanitized build would start.
  _exit(ExitCodeOf(status));
}
