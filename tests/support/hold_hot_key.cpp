// pelorn-hold-hot-key: another X client that takes ctrl+2 on the root window first, as a
// desktop tool might; prints "held" once it has the key and keeps it until ended.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

namespace {
bool g_refused = false;
int OnError(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}
}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  XSetErrorHandler(OnError);
  XGrabKey(display, XKeysymToKeycode(display, '2'), ControlMask, DefaultRootWindow(display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(display, False);
  if (g_refused) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  for (;;) pause();
}
