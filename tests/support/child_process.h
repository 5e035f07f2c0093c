#pragma once
// Programs a test starts and waits for, with the test's environment.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Starts args[0] (looked up on PATH when it has no "/"); -1 when it could not be started.
pid_t SpawnProgram(const std::vector<std::string>& args);
// The exit code; -1 when the program was ended by a signal or is still running after timeout.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
// SIGTERM, then waits for it.
void StopProgram(pid_t pid);
