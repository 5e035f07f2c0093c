#pragma once
// Waiting for a window to leave the screen before the screen is photographed.
#include <chrono>

#include "kit/ui/types.h"

// Serves messages until the top-level window can no longer be seen (minimised and taken off by
// the desktop, or hidden), and for at least `least`. False when it is still shown at `timeout`.
bool WaitUntilOffScreen(HWND hwnd, std::chrono::milliseconds least, std::chrono::milliseconds timeout);
