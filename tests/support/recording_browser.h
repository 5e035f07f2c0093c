#pragma once
// Scripts that stand in for programs the product starts, noting how they were started; and a
// desktop whose default browser is such a script.
#include <filesystem>

// Writes an executable shell script that appends each of its arguments, one a line, to record.
void WriteRecorderScript(const std::filesystem::path& script, const std::filesystem::path& record);

// Makes a recorder script the default application for http and https addresses in the user's
// folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME, which must be set): every address it is asked to
// open is appended to record.
void InstallRecordingBrowser(const std::filesystem::path& record);
// The same for plain text files: every file it is asked to open is appended to record.
void InstallRecordingTextViewer(const std::filesystem::path& record);
