#pragma once
// What the update program's three windows share: their skin package, the program's icon, and
// how each is shown.
#include "kit/ui/ui.h"

// The program's icon, a picture of the skin package.
inline constexpr wchar_t kUpdaterIcon[] = L"icon.png";
// A pop-up with a dialog frame and a system menu, visible, clipping its children.
inline constexpr DWORD kUpdaterWindowStyle = UI_WNDSTYLE_FRAME;
static_assert(kUpdaterWindowStyle == 0x96C80000u);

class UpdaterWnd : public WindowImplBase {
 public:
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }
};

// Creates the window without an owner under this title, centres it on the screen and runs it
// modally until it has closed (also when a quit message ended the loop).
void ShowUpdaterWindow(CWindowWnd& window, const wchar_t* title);
