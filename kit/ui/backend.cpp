/*
 * Holds the program's single display backend and passes the free UI functions on to it. GetBackend
 * creates it on first use with the Auto choice, and later InitUI calls change nothing and return
 * true, so a particular kind must be asked for before anything else needs the backend.
 */
#include "kit/ui/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/ui/window_system.h"

namespace kitui {

std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when no display can be opened.
std::unique_ptr<Backend> MakeGtkBackend();

namespace {
std::unique_ptr<Backend> g_backend;
}

Backend& GetBackend() {
  if (!g_backend) InitUI(UiBackendKind::Auto);
  return *g_backend;
}

}  // namespace kitui

bool InitUI(UiBackendKind kind) {
  using namespace kitui;
  if (g_backend) return true;
  EnsureInterfaceThread();
  if (kind == UiBackendKind::Auto) {
    const char* env = std::getenv("PELORN_UI_BACKEND");
    if (env && std::strcmp(env, "headless") == 0) kind = UiBackendKind::Headless;
    else if (env && std::strcmp(env, "gtk") == 0) kind = UiBackendKind::Gtk;
  }
  if (kind != UiBackendKind::Headless) {
    g_backend = MakeGtkBackend();
    if (g_backend) return true;
    // Without a display, Auto quietly runs headless and returns true; an explicit GTK request gets
    // the same usable backend but returns false.
    if (kind == UiBackendKind::Gtk) {
      std::fprintf(stderr, "kit/ui: no display for the GTK backend; running headless\n");
      g_backend = MakeHeadlessBackend();
      return false;
    }
  }
  g_backend = MakeHeadlessBackend();
  return true;
}

bool IsHeadlessUI() { return kitui::GetBackend().Headless(); }

bool ChooseFilesDialog(HWND owner, const ChooserRequest& request, std::vector<std::wstring>& chosen) {
  chosen.clear();
  return kitui::GetBackend().RunChooser(owner, request, chosen) && !chosen.empty();
}
