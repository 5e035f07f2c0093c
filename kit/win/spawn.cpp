/*
 * Starts programs directly from an argument vector and hands documents or addresses to the default
 * application through GIO. A started child is reaped with waitpid, in the calling thread or in a
 * detached one.
 */
#include "kit/win/spawn.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "kit/win/encoding.h"

extern char** environ;

SpawnResult SpawnProgram(const std::wstring& program, const std::vector<std::wstring>& args,
                         bool wait) {
  std::vector<std::string> narrow;
  narrow.push_back(WideToAnsi(program));
  for (const auto& arg : args) narrow.push_back(WideToAnsi(arg));
  // These pointers lead into the strings of narrow, which must not grow from here on, since
  // growing could move them.
  std::vector<char*> argv;
  for (auto& s : narrow) argv.push_back(s.data());
  argv.push_back(nullptr);

  SpawnResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, narrow[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return result;
  result.started = true;
  if (!wait) {
    // A detached waiter reaps the child so it never lingers as a zombie.
    std::thread([pid] {
      int ignored = 0;
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal leaves exitCode empty while started stays true.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool OpenWithDefaultApp(const std::wstring& target) {
  std::string text = WideToUtf8(target);
  gchar* uri = nullptr;
  if (g_uri_peek_scheme(text.c_str()) != nullptr) {
    uri = g_strdup(text.c_str());
  } else {
    GFile* file = g_file_new_for_path(WideToAnsi(target).c_str());
    uri = g_file_get_uri(file);
    g_object_unref(file);
  }
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  if (error) g_error_free(error);
  g_free(uri);
  return opened;
}
