/*
 * Writes a configuration for dbus-daemon, starts the daemon with it and waits for its socket file
 * before naming that socket in this process's environment. The address is set last, so a failed
 * start leaves the earlier one in place. Programs started afterwards inherit the new one.
 */
#include "tests/support/private_bus.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

pid_t StartPrivateBus(const fs::path& folder, const fs::path& serviceFolder) {
  const fs::path socket = folder / "bus", config = folder / "bus.conf";
  fs::create_directories(serviceFolder);
  // The stream is a temporary that closes with this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
                        << socket.string() << "</listen>\n  <servicedir>" << serviceFolder.string()
                        << "</servicedir>\n  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n  </policy>\n"
                           // A loaded machine may take longer than the usual 25 s to start a
                           // portal.
                           "  <limit name=\"service_start_timeout\">120000</limit>\n</busconfig>\n";
  const pid_t bus = SpawnProgram({"dbus-daemon", "--nofork", "--config-file=" + config.string()});
  if (bus <= 0) return -1;
  // At most 100 looks 50 ms apart, about 5 seconds.
  for (int i = 0; i < 100 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!fs::exists(socket)) {
    // The caller gets only -1 and would have no id to stop the daemon by.
    StopProgram(bus);
    return -1;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
  return bus;
}
