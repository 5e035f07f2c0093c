#pragma once
// Messages between threads and windows. The interface thread is the thread that called
// InitUI; every window lives on it and every handler runs on it.
#include <chrono>
#include <functional>

#include "kit/ui/types.h"

// Runs the handler on the interface thread and returns its result. From another thread it
// blocks until the interface thread ran it; to a window that is gone it returns 0 at once.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message; false when the window is gone.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Ends every running loop, innermost first; MessageLoop returns the code.
void PostQuitMessage(int exitCode);
bool IsWindow(HWND hwnd);
bool IsInterfaceThread();

// The outer loop: runs until a quit message and consumes it. Returns its exit code.
int MessageLoop();
// A nested loop: runs until keepRunning() is false or a quit is pending (which it leaves
// pending for the outer loops). keepRunning is checked after every event handled.
void RunNestedLoop(const std::function<bool()>& keepRunning);
bool IsQuitPending();
// Runs the loop until done() holds or the time is up; done() is also re-checked on a short
// tick, so conditions set by worker threads are seen. Returns done().
bool WaitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Window timers: WM_TIMER with the id as wParam, on the interface thread. Headless they run
// on a virtual clock the test driver moves (uitest::AdvanceTime).
bool SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs);
bool KillTimer(HWND hwnd, std::uintptr_t id);
