#pragma once
// The processes a process started, read from /proc.
#include <sys/types.h>

#include <vector>

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid);
