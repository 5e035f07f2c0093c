// Figures of the client program, each the median of several runs:
//  1. start of PelornOCR to its first drawn frame on an X display of its own (Xvfb), against the
//     start of a program that only opens the display and draws one window (xmessage); then the
//     same start signed in from a saved sign-in whose avatar host takes the connection and never
//     answers;
//  2. opening and showing a 12-megapixel picture on the single-picture page (picture check,
//     decode, placing and drawing the view), against decoding the same file alone;
//  3. one zoom animation frame of the picture view with that picture fitted to the view, against
//     copying a view-sized surface.
// Usage: client_bench [work folder]   (needs Xvfb and xmessage)
#include <FreeImage.h>
#include <cairo.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "kit/image/image.h"
#include "kit/ui/render_window.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/private_home.h"
#include "tests/support/silent_port.h"
#include "tests/support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr unsigned long kTitleBarColour = 0x2e343d;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double MedianOf(int runs, const std::function<double()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(run());
  return Median(times);
}

unsigned long PixelAt(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Milliseconds from the spawn until the screen shows drawn() at (x, y); the program is stopped.
double TimeToFirstFrame(Display* display, const std::vector<std::string>& program, int x, int y,
                        const std::function<bool(unsigned long)>& drawn) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = SpawnProgram(program);
  while (!drawn(PixelAt(display, x, y))) {
    if (Clock::now() - start > std::chrono::seconds(20)) {
      std::fprintf(stderr, "%s never drew\n", program[0].c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double ms = Ms(Clock::now() - start);
  StopProgram(pid);
  // The display forgets the window before the next run.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return ms;
}

// An account service whose automatic sign-in answers at once with a user whose avatar lies on a
// host that never answers; the client's settings point at it (no other service is reachable).
class AccountWithHangingAvatar {
 public:
  explicit AccountWithHangingAvatar(const fs::path& work) {
    const std::string avatar = "http://127.0.0.1:" + std::to_string(m_avatarHost.port) + "/avatar.png";
    m_server.Get(R"(/api/v3/user/autologin/.*)", [avatar](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"code":"200","data":{"sp":"1.0","userid":"u1","nickname":"bench","mobile":"13800000000",)"
                      R"("avatar":")" + avatar + R"(","hwusername":"hu","hwpassword":"hp","hwdomainname":"hd",)"
                      R"("hwregion":"cn-north-4","token":"t1"}})",
                      "application/json");
    });
    const int port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    const std::string host = "http://127.0.0.1:" + std::to_string(port);
    const fs::path ini = work / "hanging-avatar.ini";
    FILE* file = std::fopen(ini.c_str(), "w");
    if (file) {
      std::fprintf(file, "[Settings]\nhomeHost=%s\nwebSiteHost=%s\napiHost=%s\nproviderDomain=.localhost:1\n",
                   host.c_str(), host.c_str(), host.c_str());
      std::fclose(file);
    }
    setenv("PELORN_SETTINGS", ini.c_str(), 1);
  }
  ~AccountWithHangingAvatar() {
    m_server.stop();
    m_thread.join();
  }

 private:
  SilentPort m_avatarHost;
  httplib::Server m_server;
  std::thread m_thread;
};

// A 4000 × 3000 JPEG of bands and stripes, so decoding does real work.
bool WriteTwelveMegapixelPicture(const fs::path& path) {
  FIBITMAP* dib = FreeImage_Allocate(4000, 3000, 24);
  if (!dib) return false;
  for (int y = 0; y < 3000; ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < 4000; ++x) {
      row[3 * x] = static_cast<BYTE>((x * 7 + y) & 0xFF);
      row[3 * x + 1] = static_cast<BYTE>((y / 3) & 0xFF);
      row[3 * x + 2] = static_cast<BYTE>(((x / 40 + y / 40) % 2) * 200);
    }
  }
  const bool saved = FreeImage_Save(FIF_JPEG, dib, path.c_str(), JPEG_QUALITYGOOD);
  FreeImage_Unload(dib);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pelorn-client-bench";
  UsePrivateHome(work);
  fs::create_directories(work / "programs");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);

  // 1. Start-up, the program alone in a folder of its own (no companion program starts).
  const fs::path program = work / "programs" / "PelornOCR";
  fs::copy_file(PELORN_BIN_DIR "/PelornOCR", program, fs::copy_options::overwrite_existing);
  const pid_t xvfb = StartXvfb();
  Display* display = XOpenDisplay(nullptr);
  if (xvfb <= 0 || !display) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  // The title bar of the centred 1120 × 720 window.
  const int titleX = (1280 - 1120) / 2 + 400, titleY = (1024 - 720) / 2 + 10;
  const double start = MedianOf(kRuns, [&] {
    return TimeToFirstFrame(display, {program.string()}, titleX, titleY,
                            [](unsigned long p) { return p == kTitleBarColour; });
  });
  const double reference = MedianOf(kRuns, [&] {
    return TimeToFirstFrame(display, {"xmessage", "-center", "-bg", "white", "PelornOCR"}, 640, 512,
                            [](unsigned long p) { return p == 0xFFFFFF; });
  });
  // Signed in from a saved sign-in (written by the client's own code) whose avatar never comes.
  AccountWithHangingAvatar account(work);
  FormAppGlobals(Utf8ToWide((work / "programs").string()) + L"/");
  if (SaveSignIn(L"u1", L"t1") != 0) return 1;
  const double hanging = MedianOf(kRuns, [&] {
    return TimeToFirstFrame(display, {program.string()}, titleX, titleY,
                            [](unsigned long p) { return p == kTitleBarColour; });
  });
  XCloseDisplay(display);
  StopProgram(xvfb);
  std::printf("start to first drawn frame: %.1f ms (xmessage %.1f ms, ratio %.2f; target <= 300 ms)\n", start,
              reference, start / reference);
  std::printf("start to first drawn frame, signed in, avatar host never answering: %.1f ms (ratio to xmessage %.2f; "
              "target <= 300 ms)\n",
              hanging, hanging / reference);

  // 2. and 3., in this process with the headless toolkit.
  const fs::path picture = work / "twelve-megapixel.jpg";
  if (!WriteTwelveMegapixelPicture(picture)) return 1;
  FormAppGlobals(Utf8ToWide((work / "programs").string()) + L"/");
  InitUI(UiBackendKind::Headless);
  CMainWnd wnd;
  wnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE);
  SingleOCRWnd* page = wnd.SinglePage();
  SingleOCRView* view = page->View();
  const std::wstring path = Utf8ToWide(picture.string());

  const double open = MedianOf(kRuns, [&] {
    page->ResetPage();
    const Clock::time_point t = Clock::now();
    page->OpenPicture(path);
    cairo_surface_destroy(RenderWindowToSurface(*view));
    return Ms(Clock::now() - t);
  });
  const double decode = MedianOf(kRuns, [&] {
    const Clock::time_point t = Clock::now();
    Image image;
    image.Load(picture.string());
    return Ms(Clock::now() - t);
  });
  std::printf("open and show a 12-megapixel picture: %.1f ms (decode alone %.1f ms, ratio %.2f; target <= 150 ms)\n",
              open, decode, open / decode);

  view->Canvas().FitToWidth();
  view->Canvas().Zoom(160);
  view->Canvas().WaitForAnimation();
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 528, 451);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 528, 451);
  const double frame = MedianOf(31, [&] {
    cairo_t* cr = cairo_create(target);
    const Clock::time_point t = Clock::now();
    view->PaintWindow(cr, {0, 0, 528, 451});
    cairo_surface_flush(target);
    const double ms = Ms(Clock::now() - t);
    cairo_destroy(cr);
    return ms;
  });
  const double blit = MedianOf(31, [&] {
    cairo_t* cr = cairo_create(target);
    const Clock::time_point t = Clock::now();
    cairo_set_source_surface(cr, copy, 0, 0);
    cairo_paint(cr);
    cairo_surface_flush(target);
    const double ms = Ms(Clock::now() - t);
    cairo_destroy(cr);
    return ms;
  });
  cairo_surface_destroy(copy);
  cairo_surface_destroy(target);
  std::printf("one zoom animation frame (picture fitted, zoom %.3f): %.2f ms (view-sized copy %.3f ms, ratio %.1f; "
              "target <= 8 ms)\n",
              view->Canvas().State().targetZoom, frame, blit, frame / blit);
  DestroyWindow(wnd);
  return 0;
}
