#pragma once
// The running processes of the calling user, found through /proc, and ending one of them.
#include <string>
#include <vector>

struct ProcessEntry {
  int pid = 0;
  // File name of the process's program, without its folder.
  std::wstring fileName;
};

// Processes whose real user is the caller's, in /proc order; processes whose program cannot be
// read (kernel threads, zombies) are left out.
std::vector<ProcessEntry> ListUserProcesses();

// Sends SIGTERM to the first process of the calling user whose program file name equals fileName
// exactly. False when there is none or it could not be signalled.
bool TerminateProcessByName(const std::wstring& fileName);
