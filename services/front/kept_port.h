#pragma once
// The port the server chose on its first start, kept in its data folder and taken again, so the
// settings written for the clients stay true across restarts.
#include <cstddef>
#include <filesystem>
#include <vector>

// The kept port (file "port" in the data folder); 0 when there is none or it is unreadable.
int ReadKeptPort(const std::filesystem::path& dataFolder);
// Keeps port for the next start. Throws std::runtime_error when it cannot be written.
void KeepPort(const std::filesystem::path& dataFolder, int port);
// Ports to try for a first start, in random order: below the range the system hands out to
// outgoing connections, since one of those may hold the kept port while the server is down and
// the next start would then lose it. Empty when that range leaves no room below it.
std::vector<int> FirstPortCandidates(std::size_t count);
