#include "tests/support/xvfb.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/screen_settle.h"

pid_t StartXvfb(const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: by default the server starts itself anew when its last client goes, and a
    // program connecting while it does (the next test's, on a loaded machine) finds no display.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    return -1;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return pid;
}

void XvfbEnvironment::SetUp() {
  m_pid = StartXvfb();
  ASSERT_GT(m_pid, 0) << "Xvfb did not start";
}

void XvfbEnvironment::TearDown() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
}

std::string RunCommand(const std::string& command) {
  gchar* out = nullptr;
  gint status = 0;
  g_spawn_command_line_sync(command.c_str(), &out, nullptr, &status, nullptr);
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

std::string VisibleWindowId(const std::string& titlePattern) {
  const std::string ids = RunCommand("xdotool search --onlyvisible --name " + titlePattern);
  return ids.substr(0, ids.find('\n'));
}

WindowGeometry GetWindowGeometry(const std::string& windowId) {
  const std::string text = RunCommand("xdotool getwindowgeometry " + windowId);
  WindowGeometry geometry;
  const std::size_t position = text.find("Position: "), size = text.find("Geometry: ");
  if (position != std::string::npos) std::sscanf(text.c_str() + position + 10, "%d,%d", &geometry.x, &geometry.y);
  if (size != std::string::npos)
    std::sscanf(text.c_str() + size + 10, "%dx%d", &geometry.width, &geometry.height);
  return geometry;
}

void PressKeys(const std::string& keys) {
  RunCommand("xdotool key --delay 60 " + keys);
  ScreenSettles();
}

void TypeText(const std::string& text) {
  gchar* quoted = g_shell_quote(text.c_str());
  RunCommand(std::string("xdotool type --delay 30 ") + quoted);
  g_free(quoted);
  ScreenSettles();
}

namespace {

std::string ChooserId(const std::string& title) { return VisibleWindowId("'^" + title + "$'"); }

// Waits for the chooser, then puts the keyboard in its location entry and types path.
bool TypeIntoChooser(const std::string& title, const std::string& path) {
  if (!Eventually([&] { return !ChooserId(title).empty(); }, std::chrono::seconds(10))) return false;
  ScreenSettles();
  PressKeys("ctrl+l");
  TypeText(path);
  return true;
}

}  // namespace

bool ChooseInGtkChooser(const std::string& title, const std::string& path) {
  if (!TypeIntoChooser(title, path)) return false;
  PressKeys("Return");
  const bool gone = Eventually(
      [&] {
        if (ChooserId(title).empty()) return true;
        PressKeys("Return");
        return false;
      },
      std::chrono::seconds(10));
  ScreenSettles();
  return gone;
}

bool SelectEveryFileInGtkChooser(const std::string& title, const std::string& folder) {
  // Return on a typed folder opens it in the chooser, once the completion of a name is deleted.
  if (!TypeIntoChooser(title, folder + "/")) return false;
  // The chooser completes the name and then loads the folder in the background, showing nothing a
  // test could wait for: these two pauses stay.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  PressKeys("Delete");
  PressKeys("Return");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A click in the file list gives it the keys (and closes the name completion).
  const WindowGeometry chooser = GetWindowGeometry(ChooserId(title));
  RunCommand("xdotool mousemove " + std::to_string(chooser.x + chooser.width * 2 / 3) + " " +
             std::to_string(chooser.y + chooser.height * 3 / 4) + " click 1");
  ScreenSettles();
  PressKeys("ctrl+a");
  return true;
}
