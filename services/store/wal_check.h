#pragma once
// SQLite ignores a write-ahead log whose header is damaged and silently drops the changes in
// it; the server refuses to start on one instead.
#include <filesystem>

// Throws std::runtime_error naming the file when database's "-wal" file exists, is not empty and
// does not begin with a valid write-ahead log header.
void CheckWriteAheadLog(const std::filesystem::path& database);
