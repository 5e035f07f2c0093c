// Opening the login window to its page shown, with real WebKitGTK on an X
// display of its own (Xvfb) against a real pelornocr-server: the first opening
// of the run (web process start included), the second, and the median of later
// ones; against a bare WebKitGTK view in a plain window loading the same page,
// the web engine's own cost. With a count, that many more openings after pauses
// of 0-7 s (as a user's between pages), and how many never showed their page
// within 15 s. Usage: sign_in_bench [work folder [openings]]   (needs Xvfb)
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/timing.h"
#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "client/web/web_view_registry.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/child_process.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// From the call to the login page shown in its window, negative when it never
// showed; the window is then closed.
double OpenLoginToPageShown(CMainWnd &wnd, std::chrono::seconds patience = std::chrono::seconds(30)) {
  Clock::time_point start = Clock::now(), shown{};
  uitest::OnNextModal([&](HWND web) {
    const bool ready = WaitServingMessages(
        [&] {
          for (const WebViewRegistryEntry &entry : webViewRegistry)
            if (entry.owner == web && entry.webView->IsShown()) return true;
          return false;
        },
        patience);
    shown = Clock::now();
    if (!ready) shown = start - std::chrono::milliseconds(1);
    PostMessage(web, WM_CLOSE, 1);
  });
  wnd.OpenLoginWindow();
  return Ms(shown - start);
}

// A bare WebKitGTK view in a plain GTK window loading url until it has
// finished.
double BareViewLoad(const std::string &url) {
  const Clock::time_point start = Clock::now();
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 440);
  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  bool finished = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent event, gpointer done) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool *>(done) = true;
                   }),
                   &finished);
  g_signal_connect(
      view, "load-failed-with-tls-errors",
      G_CALLBACK(+[](WebKitWebView *v, gchar *uri, GTlsCertificate *certificate, GTlsCertificateFlags, gpointer) {
        // Only the bench's own loopback server is ever loaded here.
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(v), certificate, "localhost");
        webkit_web_view_load_uri(v, uri);
        return TRUE;
      }),
      nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  const double ms = Ms(Clock::now() - start);
  gtk_widget_destroy(window);
  return ms;
}

}  // namespace

int main(int argc, char **argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pelorn-sign-in-bench";
  fs::remove_all(work);
  UsePrivateHome(work);
  fs::create_directories(work / "programs");
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  const pid_t xvfb = StartXvfb();
  if (xvfb <= 0) {
    std::fprintf(stderr, "no Xvfb\n");
    return 1;
  }
  int status = 0;
  {
    const bool gtk = InitUI(UiBackendKind::Gtk) && !IsHeadlessUI();
    LocalServer server;
    setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
    FormAppGlobals(Utf8ToWide((work / "programs").string()) + L"/");
    if (!gtk || !SelectEmbeddedPackage(129, "client")) {
      std::fprintf(stderr, "no GTK display\n");
      status = 1;
    } else {
      CMainWnd wnd;
      wnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE);
      wnd.CenterWindow();
      const double first = OpenLoginToPageShown(wnd);
      const double second = first < 0 ? first : OpenLoginToPageShown(wnd);
      if (second < 0) {
        std::fprintf(stderr, "the login page never showed\n");
        status = 1;
      }
      std::vector<double> later;
      for (int i = 0; i < 5 && status == 0; ++i) later.push_back(OpenLoginToPageShown(wnd));
      std::vector<double> bare;
      for (int i = 0; i < 5 && status == 0; ++i) bare.push_back(BareViewLoad(WideToUtf8(LoginPageUrl())));
      if (status == 0) {
        const double laterMedian = benchtiming::Median(later), bareMedian = benchtiming::Median(bare);
        std::printf(
            "login window to page shown, first of the run: %.1f ms "
            "(target <= 1500 ms)\n",
            first);
        std::printf("login window to page shown, second: %.1f ms (target <= 500 ms)\n", second);
        std::printf(
            "login window to page shown, median of 5 more: %.1f ms "
            "(bare WebKitGTK view loading the page %.1f ms, "
            "ratio %.2f)\n",
            laterMedian, bareMedian, laterMedian / bareMedian);
      }
      const int openings = argc > 2 ? std::atoi(argv[2]) : 0;
      std::mt19937 random(1);
      int neverShown = 0;
      for (int i = 0; i < openings && status == 0; ++i) {
        WaitServingMessages([] { return false; }, std::chrono::milliseconds(random() % 7000));
        if (OpenLoginToPageShown(wnd, std::chrono::seconds(15)) < 0) ++neverShown;
      }
      if (openings > 0) std::printf("%d openings after pauses of 0-7 s: %d never showed the page\n", openings, neverShown);
      DestroyWindow(wnd);
    }
  }
  StopProgram(xvfb);
  return status;
}
