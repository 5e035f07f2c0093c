#pragma once
// Running a downloaded, verified installer.
#include <optional>
#include <string>

// Gives the owner alone the right to run the file; call only after its digest matched.
bool MakeExecutable(const std::wstring& path);

// Starts the program at path with parameters (split like a shell command line, never run through
// a shell) and waits for it to end. False when path names nothing, the parameters cannot be split,
// or the program could not be started; its exit code is not examined.
bool RunAndWait(const std::wstring& path, const std::wstring& parameters);

// The same, giving the program's exit code; nothing when it could not be started or did not exit
// normally.
std::optional<int> RunAndWaitForExit(const std::wstring& path, const std::wstring& parameters);
