#pragma once
// A session bus of the test's own (dbus-daemon on a socket in folder): it activates only the
// services whose files are in serviceFolder, never the machine's (a desktop's real portal would
// otherwise take a name meant for the test's program). Activated services get the environment
// the test has when the bus starts.
#include <sys/types.h>

#include <filesystem>

// Starts the bus and points DBUS_SESSION_BUS_ADDRESS at it; the daemon's process id, -1 when it
// did not start.
pid_t StartPrivateBus(const std::filesystem::path& folder, const std::filesystem::path& serviceFolder);
