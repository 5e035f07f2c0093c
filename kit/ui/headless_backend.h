#pragma once
// The headless backend's chooser answers, queued by the test driver.
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/file_chooser.h"
#include "kit/ui/screen_snapshot.h"

namespace kitui {

// An empty answer cancels the chooser.
void QueueChooserAnswer(std::vector<std::wstring> answer);
std::size_t PendingChooserAnswers();
// The request of the last chooser shown headless.
std::optional<ChooserRequest> LastChooserRequest();

// The screen: the primary monitor's place and scale and what it shows (kept, in device
// pixels). Until set, a white 1920 × 1080 monitor at (0, 0); a null picture also means white.
void SetHeadlessScreen(const MonitorInfo& monitor, cairo_surface_t* picture);
// While the error is not empty, pictures of the screen fail with it.
void FailHeadlessSnapshots(const std::string& error);
// Another program holds the hot key (or lets it go): registering it fails.
void HoldHotKeyElsewhere(UINT modifiers, UINT virtualKey, bool held);
// The hot key pressed on the desktop: WM_HOTKEY posted to the window that registered it; false
// when none did.
bool DeliverHotKey(UINT modifiers, UINT virtualKey);

}  // namespace kitui
