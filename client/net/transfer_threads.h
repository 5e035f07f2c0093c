#pragma once
// Detached threads that talk to the network (sign-in, avatar, token, PDF converter offer), counted
// so that the exit path never cleans the transfer library up under one of them.
#include <functional>

// Runs work on a detached thread of its own.
void StartTransferThread(std::function<void()> work);
// How many of those threads have not yet returned.
int TransferThreadsRunning();
