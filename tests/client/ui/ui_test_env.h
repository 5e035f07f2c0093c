#pragma once
// The process the client's window tests run in: the headless toolkit, the client's package chosen,
// the client's globals formed for a program folder of its own, and a desktop whose default browser
// is a script that notes every address it is asked to open.
#include <filesystem>
#include <functional>
#include <string>

#include "client/ui/message_dialogs.h"
#include "kit/ui/types.h"
#include "tests/support/file_bytes.h"

namespace uitestenv {

// The program folder FormAppGlobals was given ("/"-terminated on the wide side).
const std::filesystem::path& ProgramFolder();
// The addresses the default browser was asked to open, one per line, in order.
std::string OpenedAddresses();

// Runs `act` on the first message dialog that shows while `show` runs (inside its modal loop),
// then returns what `show` returned. `act` must close the dialog.
DialogAnswer WhileDialogShown(const std::function<DialogAnswer()>& show, const std::function<void(HWND)>& act);

}  // namespace uitestenv
