#pragma once
// A desktop whose default browser is a script that notes every address it is asked to open.
#include <filesystem>

// Makes that script the default application for http and https addresses in the user's folders
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME, which must be set); it appends each address, one a line, to
// record.
void InstallRecordingBrowser(const std::filesystem::path& record);
