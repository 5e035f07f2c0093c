#pragma once
// The port the server chose on its first start, kept in its data folder and taken again, so the
// settings written for the clients stay true across restarts.
#include <filesystem>

// The kept port (file "port" in the data folder); 0 when there is none or it is unreadable.
int ReadKeptPort(const std::filesystem::path& dataFolder);
// Keeps port for the next start. Throws std::runtime_error when it cannot be written.
void KeepPort(const std::filesystem::path& dataFolder, int port);
