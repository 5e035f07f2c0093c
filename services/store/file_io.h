#pragma once
// Whole-file reads, atomic writes and folders, each with a chosen mode whatever the umask.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// Replaces path with bytes through a temporary file in the same folder, so readers never see a
// half-written file; the file gets mode (e.g. 0600 for keys). Throws std::runtime_error.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, mode_t mode);
// Creates path and its missing parents with mode (e.g. 0755); existing folders keep theirs.
// Throws std::runtime_error.
void CreateFolders(const std::filesystem::path& path, mode_t mode);
