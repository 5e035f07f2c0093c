#pragma once
// The modal loop of the web windows: shows the window, disables its owner until the window is
// gone, and returns the result it was closed with (0 when never asked to close). A quit ends the
// loop and every loop around it.
#include "kit/ui/window.h"

int RunWebModal(CWindowWnd& window);
