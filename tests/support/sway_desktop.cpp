/*
 * Brings up a Wayland session step by step: the compositor with XWayland, then PipeWire, then a
 * private bus with the portal's services. Each step waits for a file the started program makes,
 * and the environment set between steps is what the later programs inherit. The first failure puts
 * its reason in m_error and ends the start, leaving later process ids at -1. The compositor has a
 * folder apart from the session's, since it may run as another user.
 */
#include "tests/support/sway_desktop.h"

#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/private_bus.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

constexpr char kServices[] = "/usr/share/dbus-1/services";
// The real portal's front end, its backends for wlroots desktops and GTK, and the permission
// store the front end asks.
const char* const kPortalServices[] = {"org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.wlr",
                                       "org.freedesktop.impl.portal.desktop.gtk",
                                       "org.freedesktop.impl.portal.PermissionStore"};
// The compositor must not run as root; the test's own user when it is not.
constexpr char kCompositorUser[] = "nobody";

// Starts args, its output into log.
pid_t SpawnLogged(const std::vector<std::string>& args, const fs::path& log) {
  // The pointers lead into the strings of args, which outlive the call; posix_spawnp needs the
  // closing null.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Must follow the open: it copies standard output, which by then is the log, so errors land
  // there too.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns an error number, with 0 for success; pid is valid only then.
  return failed ? -1 : pid;
}

std::string Tail(const fs::path& log) {
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  // Keeps the end of a long log in the error message: of 5000 bytes, the last 2000.
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

std::string UserName(uid_t uid) {
  const passwd* user = getpwuid(uid);
  // A user id without an account entry is given as its number.
  return user ? user->pw_name : std::to_string(uid);
}

}  // namespace

// Returns the first thing found lacking, looking at programs, then service files, then the user.
// setpriv and the user matter only to root, as Start changes user only then.
std::string SwayDesktop::Missing() {
  std::vector<const char*> programs{"sway", "Xwayland", "xhost", "grim", "pipewire", "dbus-daemon", "xdotool", "wtype"};
  if (getuid() == 0) programs.push_back("setpriv");
  for (const char* program : programs) {
    gchar* found = g_find_program_in_path(program);
    // g_free accepts null, and the pointer is afterwards only compared with null, never followed.
    g_free(found);
    if (!found) return program;
  }
  for (const char* service : kPortalServices)
    if (!fs::exists(fs::path(kServices) / (std::string(service) + ".service"))) return std::string(service) + ".service";
  if (getuid() == 0 && !getpwnam(kCompositorUser)) return std::string("the user ") + kCompositorUser;
  return {};
}

SwayDesktop::SwayDesktop(int width, int height, const std::string& windowRules) {
  Start(width, height, windowRules);
}

void SwayDesktop::Start(int width, int height, const std::string& windowRules) {
  const fs::path folder = m_compositorFolder.path();
  // Stays empty unless the test is root, and then adds nothing to the command line.
  std::vector<std::string> asUser;
  if (getuid() == 0) {
    const passwd* user = getpwnam(kCompositorUser);
    // mkdtemp makes the folder for its owner alone, so without the change of owner the compositor
    // could not read its configuration or create its sockets there.
    if (!user || chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
      m_error = std::string("the compositor's folder cannot be given to ") + kCompositorUser;
      return;
    }
    asUser = {"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
              "--clear-groups"};
  }
  // sway's startup command writes the names to displays.new and then moves the file, so the wait
  // below cannot read half a line. The && chain leaves no file when xhost fails.
  const fs::path displays = folder / "displays", socket = folder / "ipc.sock";
  // Once XWayland runs and lets the test's user in, the names of both displays are written.
  std::ofstream(folder / "config") << "output HEADLESS-1 mode " << width << "x" << height << " position 0 0\n"
                                   << "xwayland force\n"
                                   << windowRules << "\n"
                                   << "exec sh -c 'xhost +si:localuser:" << UserName(getuid()) << " && echo \"$DISPLAY $WAYLAND_DISPLAY\" > "
                                   << displays.string() << ".new && mv " << displays.string() << ".new " << displays.string()
                                   << "'\n";
  // env -i gives sway only the variables listed, so the test's own DISPLAY or bus address does not
  // reach it. As root the command reads env, setpriv, sway, each starting the next in the same
  // process.
  std::vector<std::string> args{"env", "-i", "PATH=" + std::string(std::getenv("PATH")), "HOME=" + folder.string(),
                                "XDG_RUNTIME_DIR=" + folder.string(), "WLR_BACKENDS=headless",
                                "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "SWAYSOCK=" + socket.string()};
  args.insert(args.end(), asUser.begin(), asUser.end());
  args.insert(args.end(), {"sway", "-c", (folder / "config").string()});
  const fs::path swayLog = m_sessionFolder / "sway.log";
  m_sway = SpawnLogged(args, swayLog);
  std::string x, wayland;
  // The wait also ends when WaitForExit returns zero or more, which spares the rest of the 30
  // seconds. wayland is therefore looked at again afterwards, to tell that end from success.
  if (m_sway <= 0 || !Eventually(
                         [&] {
                           std::ifstream(displays) >> x >> wayland;
                           return !wayland.empty() || WaitForExit(m_sway, 0ms) >= 0;
                         },
                         30s) ||
      wayland.empty()) {
    m_error = "sway and its XWayland did not start:\n" + Tail(swayLog);
    return;
  }
  // These are set in the test's process before PipeWire and the bus start, since both take their
  // environment from it, and the portal's services take theirs from the bus.
  setenv("DISPLAY", x.c_str(), 1);
  // A full path: the test's programs have a runtime folder of their own.
  setenv("WAYLAND_DISPLAY", (folder / wayland).c_str(), 1);
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  setenv("XDG_CURRENT_DESKTOP", "sway", 1);
  setenv("SWAYSOCK", socket.c_str(), 1);
  // PipeWire puts its socket in this folder, where the wait below looks for pipewire-0, and its
  // clients find it by the same variable.
  setenv("PIPEWIRE_RUNTIME_DIR", m_sessionFolder.path().c_str(), 1);
  // The portal's services keep no settings on the machine and start no accessibility bus.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);

  // PipeWire before the bus and off it: on the bus, its portal module now and then held up the
  // portal's start until the activation timed out.
  const fs::path pipeWireLog = m_sessionFolder / "pipewire.log";
  m_pipeWire = SpawnLogged({"env", "-u", "DBUS_SESSION_BUS_ADDRESS", "pipewire"}, pipeWireLog);
  if (m_pipeWire <= 0 || !Eventually([&] { return fs::exists(m_sessionFolder / "pipewire-0"); }, 20s)) {
    m_error = "PipeWire did not start:\n" + Tail(pipeWireLog);
    return;
  }

  const fs::path services = m_sessionFolder / "services";
  fs::create_directories(services);
  for (const char* service : kPortalServices) {
    const std::string file = std::string(service) + ".service";
    fs::copy_file(fs::path(kServices) / file, services / file);
  }
  // Comes last because the daemon passes on the environment it starts with; the call also sets
  // DBUS_SESSION_BUS_ADDRESS.
  m_bus = StartPrivateBus(m_sessionFolder.path(), services);
  if (m_bus <= 0) m_error = "the session bus did not start";
}

// The folders are members and are removed only after this body, so the programs are stopped before
// their files go. After a failed start some ids are still -1.
SwayDesktop::~SwayDesktop() {
  StopProgram(m_bus);
  StopProgram(m_pipeWire);
  StopProgram(m_sway);
}
