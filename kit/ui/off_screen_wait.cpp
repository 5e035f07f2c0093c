/*
 * Serves messages until the window is gone or off the screen, then tops the wait up to the
 * minimum.
 */
#include "kit/ui/off_screen_wait.h"

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"

bool WaitUntilOffScreen(HWND hwnd, std::chrono::milliseconds least, std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  const auto offScreen = [hwnd] { return !IsWindow(hwnd) || !kitui::GetBackend().IsOnScreen(hwnd); };
  const bool left = WaitServingMessages(offScreen, timeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  // With least at 300 ms and 120.4 ms waited, the remaining 179.6 ms rounds up to 180.
  if (waited < least)
    WaitServingMessages([] { return false; }, std::chrono::ceil<std::chrono::milliseconds>(least - waited));
  return left;
}
