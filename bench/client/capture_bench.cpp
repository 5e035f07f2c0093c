// Figures of the screen capture on a 1920 × 1080 X display of its own (Xvfb with a window
// manager), the real main window and capture in this process, each the median of several runs:
//  1. ctrl+2 to the overlay drawn: the key pressed on the X server (XTest) to the capture window's
//     first frame painted and taken by the server, the main window's minimise and the snapshot
//     included; against a picture of the screen taken by ImageMagick's import;
//  2. one repaint of the overlay while a selection is dragged (the frozen screen, the dimming, the
//     tracker and the size label, painted and taken by the server); against copying a
//     1920 × 1080 picture with Cairo;
//  3. ctrl+2 released to the text on the clipboard, for 800 × 200 pixels of text on the screen
//     dragged over and confirmed at once: the overlay, the capture written and shown, its
//     recognition by a local pelornocr-server (its default engine) and the clipboard taken;
//     against the recognition of the same capture alone, as the page's worker runs it.
// Usage: capture_bench [work folder]   (needs Xvfb, openbox, ImageMagick and pelornocr-server)
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "bench/timing.h"
#include "client/account/account_records.h"
#include "client/app/app_globals.h"
#include "client/capture/capture_messages.h"
#include "client/main/main_wnd.h"
#include "client/net/cancel_flag.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/pages/single_recognition.h"
#include "kit/ui/backend.h"
#include "kit/ui/off_screen_wait.h"
#include "kit/ui/screen_snapshot.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/ui/window_system.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/text_picture.h"
#include "tests/support/xvfb.h"

#include <gtk/gtk.h>

// Last: Xlib's macros (None, Bool, Status) clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;
constexpr int kRepaints = 60;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The frame on the server: everything asked of it is done.
void Flush(Display* display) { XSync(display, False); }

// ctrl+2 on the X server, as the keyboard sends it.
void PressCtrl2(Display* x) {
  const KeyCode control = XKeysymToKeycode(x, 0xffe3), two = XKeysymToKeycode(x, '2');
  XTestFakeKeyEvent(x, control, True, 0);
  XTestFakeKeyEvent(x, two, True, 0);
  XTestFakeKeyEvent(x, two, False, 0);
  XTestFakeKeyEvent(x, control, False, 0);
  XFlush(x);
}

// The text on the screen for figure 3.
const std::vector<std::string> kClipboardLines = {"From the screen to the clipboard", "in one second"};
constexpr POINT kTextAt{400, 300};

// What the clipboard holds as text, asked of its owner (this process).
std::string ClipboardText() {
  gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  std::string held = text ? text : "";
  g_free(text);
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pelorn-capture-bench";
  UsePrivateHome(work);
  fs::create_directories(work / "programs");
  LocalServer server;
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  const pid_t xvfb = StartXvfb("1920x1080x24");
  Display* keyboard = XOpenDisplay(nullptr);
  if (xvfb <= 0 || !keyboard) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  const pid_t windowManager = SpawnProgram({"openbox"});
  FormAppGlobals(Utf8ToWide((work / "programs").string()) + L"/");
  if (!InitUI(UiBackendKind::Gtk)) return 1;
  Display* display = XOpenDisplay(nullptr);
  HttpGlobalInit();
  const LocalCloudAccount& account = server.cloudAccount();
  OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password), Utf8ToWide(account.domainName),
            Utf8ToWide(account.region));
  g_userInfo.signedIn = true;

  CMainWnd wnd;
  wnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE);
  wnd.CenterWindow();
  ::ShowWindow(wnd, SW_SHOW);
  const auto onScreen = [&] { return kitui::GetBackend().IsOnScreen(wnd); };
  WaitServingMessages(onScreen, std::chrono::seconds(10));

  std::vector<double> toOverlay, paints, repaints, copies, snapshots, minimises;
  // The parts: the main window leaving the screen, and the picture of the screen.
  for (int run = 0; run < kRuns; ++run) {
    const Clock::time_point start = Clock::now();
    ::ShowWindow(wnd, SW_MINIMIZE);
    WaitUntilOffScreen(wnd, std::chrono::milliseconds(0), std::chrono::seconds(5));
    minimises.push_back(Ms(Clock::now() - start));
    const Clock::time_point shot = Clock::now();
    TakeScreenSnapshot();
    snapshots.push_back(Ms(Clock::now() - shot));
    ::ShowWindow(wnd, SW_SHOWNORMAL);
    WaitServingMessages(onScreen, std::chrono::seconds(5));
  }
  for (int run = 0; run < kRuns; ++run) {
    WaitServingMessages([] { return false; }, std::chrono::milliseconds(300));
    Clock::time_point pressed;
    uitest::OnNextModal([&](HWND capture) {
      InvalidateRect(capture, nullptr, false);
      UpdateWindow(capture);
      Flush(display);
      toOverlay.push_back(Ms(Clock::now() - pressed));
      if (run == 0) {
        // A selection held with the button down: the size label is drawn too.
        uitest::PostDrag(capture, {400, 300}, {1200, 800});
        // The frame as the window draws it, off screen, then put on the server as GTK does.
        CWindowWnd* window = kitui::FindRecord(capture)->wnd;
        cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
        for (int i = 0; i < kRepaints; ++i) {
          const Clock::time_point start = Clock::now();
          cairo_t* cr = cairo_create(frame);
          window->PaintWindow(cr, {0, 0, 1920, 1080});
          cairo_destroy(cr);
          cairo_surface_flush(frame);
          paints.push_back(Ms(Clock::now() - start));
          InvalidateRect(capture, nullptr, false);
          UpdateWindow(capture);
          Flush(display);
          repaints.push_back(Ms(Clock::now() - start));
        }
        cairo_surface_destroy(frame);
      }
      PostMessage(capture, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    pressed = Clock::now();
    PressCtrl2(keyboard);
    WaitServingMessages([&] { return toOverlay.size() == static_cast<std::size_t>(run + 1) && onScreen(); },
                        std::chrono::seconds(10));
  }

  // 3. ctrl+2 to the text on the clipboard; a first run warms the engine up.
  const fs::path textPng = work / "clipboard-text.png";
  if (!RenderTextPicture(textPng, kClipboardLines, {.minWidth = 800, .minHeight = 200})) return 1;
  const pid_t shown = SpawnProgram({PELORN_TESTS_DIR "/pelorn-show-picture", textPng.string(), std::to_string(kTextAt.x),
                                    std::to_string(kTextAt.y)});
  if (!WaitServingMessages([] { return !VisibleWindowId("^pelorn-show-picture$").empty(); }, std::chrono::seconds(10)))
    return 1;
  WaitServingMessages([] { return false; }, std::chrono::milliseconds(500));
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const RECT textBox{kTextAt.x, kTextAt.y, kTextAt.x + 800, kTextAt.y + 200};
  std::vector<double> toClipboard;
  std::string copied;
  for (int run = 0; run <= kRuns; ++run) {
    XSetSelectionOwner(display, clipboard, None, CurrentTime);
    Flush(display);
    WaitServingMessages([] { return false; }, std::chrono::milliseconds(300));
    uitest::OnNextModal([&](HWND capture) {
      uitest::PostDrag(capture, {textBox.left, textBox.top}, {textBox.right, textBox.bottom});
      PostMessage(capture, UM_CAPTURE_FINISH);
    });
    const Clock::time_point pressed = Clock::now();
    PressCtrl2(keyboard);
    if (!WaitServingMessages([&] { return XGetSelectionOwner(display, clipboard) != None; }, std::chrono::seconds(60))) {
      std::fprintf(stderr, "no text reached the clipboard\n");
      return 1;
    }
    if (run > 0) toClipboard.push_back(Ms(Clock::now() - pressed));
    copied = ClipboardText();
    WaitServingMessages(onScreen, std::chrono::seconds(5));
  }
  StopProgram(shown);
  std::vector<double> recognitions;
  for (int run = 0; run < kRuns; ++run)
    recognitions.push_back(benchtiming::Seconds([&] {
                             CancelFlag cancel;
                             const ResultTarget target{Utf8ToWide(work.string()), L"reference.txt", g_screenOcrFilePath};
                             return RecognizeAndWrite(kFormatLines, g_screenOcrFilePath, g_screenOcrFilePath + L"-reference.jpg",
                                                      target, cancel)
                                 .Recognised();
                           }) * 1000);

  // The references.
  std::vector<double> imports;
  for (int run = 0; run < kRuns; ++run)
    imports.push_back(benchtiming::Seconds([&] {
                        return benchtiming::RunQuietly({"import", "-window", "root", (work / "root.png").string()}) == 0;
                      }) * 1000);
  cairo_surface_t* from = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  for (int i = 0; i < kRepaints; ++i) {
    const Clock::time_point start = Clock::now();
    cairo_t* cr = cairo_create(to);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(to);
    copies.push_back(Ms(Clock::now() - start));
  }
  cairo_surface_destroy(from);
  cairo_surface_destroy(to);

  DestroyWindow(wnd);
  XCloseDisplay(display);
  XCloseDisplay(keyboard);
  StopProgram(windowManager);
  StopProgram(xvfb);
  if (toOverlay.size() < static_cast<std::size_t>(kRuns) || repaints.empty()) {
    std::fprintf(stderr, "the capture did not run every time (%zu of %d)\n", toOverlay.size(), kRuns);
    return 1;
  }
  const double overlay = benchtiming::Median(toOverlay), import = benchtiming::Median(imports);
  const double repaint = benchtiming::Median(repaints), copy = benchtiming::Median(copies);
  std::printf("ctrl+2 to the overlay drawn at 1920 x 1080: %.1f ms (import of the screen %.1f ms, ratio %.2f; "
              "target <= 250 ms)\n",
              overlay, import, overlay / import);
  std::printf("  of which: main window off the screen %.1f ms (at least 100 ms are waited), picture of the screen %.1f ms\n",
              benchtiming::Median(minimises), benchtiming::Median(snapshots));
  std::printf("one overlay repaint while dragging: %.2f ms, drawing it alone %.2f ms (copying 1920 x 1080 with Cairo "
              "%.2f ms, ratio %.2f; target <= 8 ms)\n",
              repaint, benchtiming::Median(paints), copy, repaint / copy);
  const double clipboardMs = benchtiming::Median(toClipboard), recognition = benchtiming::Median(recognitions);
  std::printf("ctrl+2 to the text on the clipboard, 800 x 200 captured: %.0f ms (the recognition alone %.0f ms, ratio %.2f; "
              "target <= 1000 ms); the clipboard holds \"%s\"\n",
              clipboardMs, recognition, clipboardMs / recognition, copied.c_str());
  return 0;
}
