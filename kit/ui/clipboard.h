#pragma once
// Text on the desktop's clipboard (the CLIPBOARD selection, what ctrl+V pastes). On GTK the text
// stays offered while the program runs, its windows hidden or not, and a clipboard manager may
// keep it after the program ends; headless it is kept in the process, where tests read it back.
// Interface thread only.
#include <string>

// The text with its CR LF line ends as LF; false when there is no display to offer it on.
bool SetClipboardText(const std::wstring& text);
// Before the program ends: hands the text it offers to a clipboard manager, if one runs.
void StoreClipboard();

namespace kitui {
// Headless: the text put on the clipboard last.
const std::wstring& HeadlessClipboardText();
}  // namespace kitui
