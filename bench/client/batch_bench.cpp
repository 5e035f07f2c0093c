// Figures of the batch page, in the real main window with the headless toolkit and a real
// pelornocr-server:
//  1. adding a folder of 100 A4 scans (2480 × 3508) to the list until the page is drawn, sizes
//     read, against decoding those pictures (what reading their sizes by decoding would cost);
//  2. the interface thread's longest stall while a 100-picture batch runs: a frame clock thread
//     asks the interface thread every 16 ms to paint what is pending and notes how long each
//     answer took, and how much of that the interface thread spent working (the rest is waiting
//     for a processor on a loaded machine), against the same on an idle interface thread.
// Usage: batch_bench [work folder]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/account/account_records.h"
#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/main/main_wnd.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/convert_task_mgr.h"
#include "kit/image/image.h"
#include "kit/ui/render_window.h"
#include "kit/ui/test_driver.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "tests/support/local_server.h"
#include "tests/support/private_home.h"
#include "tests/support/text_picture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr auto kFramePeriod = std::chrono::milliseconds(16);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A hidden window whose message paints what is pending on the page, as a frame of the desktop
// would.
class FrameWnd : public CWindowWnd {
 public:
  static constexpr UINT UM_FRAME = WM_USER + 0x200;
  explicit FrameWnd(HWND page) : m_page(page) {}
  const wchar_t* GetWindowClassName() const override { return L"FrameWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg != UM_FRAME) return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    UpdateWindow(m_page);
    return 0;
  }

 private:
  HWND m_page;
};

// Sends a frame every 16 ms until stopped and notes the longest wait for an answer, with the
// interface thread's own processor time in that wait: the rest of it is the machine's other load.
class FrameClock {
 public:
  struct Stall {
    double wallMs = 0;
    double cpuMs = 0;
  };

  // Made on the interface thread, whose processor clock it reads.
  explicit FrameClock(HWND frame) {
    pthread_getcpuclockid(pthread_self(), &m_interfaceClock);
    m_thread = std::thread([this, frame] {
      while (!m_stop) {
        const double cpu = CpuMs();
        const Clock::time_point sent = Clock::now();
        SendMessage(frame, FrameWnd::UM_FRAME);
        const Stall stall{Ms(Clock::now() - sent), CpuMs() - cpu};
        if (stall.wallMs > m_longest.wallMs) m_longest = stall;
        m_busiest = std::max(m_busiest, stall.cpuMs);
        ++m_frames;
        std::this_thread::sleep_for(kFramePeriod);
      }
    });
  }
  // Stops the clock; the longest wait.
  Stall Stop() {
    m_stop = true;
    m_thread.join();
    return m_longest;
  }
  int Frames() const { return m_frames; }
  // The most processor time the interface thread spent within one wait.
  double Busiest() const { return m_busiest; }

 private:
  double CpuMs() const {
    timespec now{};
    clock_gettime(m_interfaceClock, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  }

  clockid_t m_interfaceClock{};
  std::atomic<bool> m_stop{false};
  // The clock's thread only, until Stop has joined it.
  Stall m_longest;
  double m_busiest = 0;
  std::atomic<int> m_frames{0};
  std::thread m_thread;
};

// Serves messages until the condition holds.
void ServeUntil(const std::function<bool()>& done) {
  while (!WaitServingMessages(done, std::chrono::seconds(1))) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "pelorn-batch-bench";
  fs::remove_all(work);
  UsePrivateHome(work);
  fs::create_directories(work / "programs");
  LocalServer server;
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  HttpGlobalInit();
  g_convertTaskMgr = new ConvertTaskMgr();
  FormAppGlobals(Utf8ToWide((work / "programs").string()) + L"/");
  InitUI(UiBackendKind::Headless);
  const LocalCloudAccount& account = server.cloudAccount();
  OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password), Utf8ToWide(account.domainName),
            Utf8ToWide(account.region));
  g_userInfo.signedIn = true;

  // Two folders of 100 copies: one of A4 scans, one of small pages for the batch run.
  const fs::path scans = work / "scans", pages = work / "pages";
  fs::create_directories(scans);
  fs::create_directories(pages);
  const std::vector<std::string> text = {"Quarterly report", "Figures of the batch page", "One hundred pictures"};
  if (!RenderTextPicture(scans / "scan-000.png", text, {.minWidth = 2480, .minHeight = 3508}) ||
      !RenderTextPicture(pages / "page-000.png", text, {.minWidth = 400, .minHeight = 200}))
    return 1;
  for (int i = 1; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "scan-%03d.png", i);
    fs::copy_file(scans / "scan-000.png", scans / name);
    std::snprintf(name, sizeof name, "page-%03d.png", i);
    fs::copy_file(pages / "page-000.png", pages / name);
  }

  CMainWnd wnd;
  wnd.Create(nullptr, L"PelornOCR文字识别", UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE);
  wnd.ShowPage(1);
  BatchOCRWnd* page = wnd.BatchPage();
  auto clickOnPage = [&](const wchar_t* name) { uitest::Click(*page, name); };
  auto confirmLimit = [] { uitest::OnNextModal([](HWND dlg) { uitest::Click(dlg, L"msgconfirmbtn"); }); };

  // 1. What "addfolderbtn" does after its chooser, then the page drawn.
  std::vector<double> adds;
  for (int run = 0; run < kRuns; ++run) {
    clickOnPage(L"clearlistbtn");
    confirmLimit();
    const Clock::time_point t = Clock::now();
    std::vector<std::wstring> paths;
    ScanFolderForPictures(Utf8ToWide(scans.string()) + L"/", paths);
    page->AddFiles(paths);
    cairo_surface_destroy(RenderWindowToSurface(*page));
    adds.push_back(Ms(Clock::now() - t));
  }
  const Clock::time_point decodeStart = Clock::now();
  for (const fs::directory_entry& entry : fs::directory_iterator(scans)) {
    Image image;
    image.Load(entry.path().string());
  }
  const double add = Median(adds), decode = Ms(Clock::now() - decodeStart);
  std::printf("add a folder of 100 A4 scans until the page is drawn: %.1f ms (decoding them %.1f ms, ratio %.3f; "
              "target <= 500 ms)\n",
              add, decode, add / decode);

  // 2. Frames while the list is idle, then while 100 small pages are recognised.
  clickOnPage(L"clearlistbtn");
  confirmLimit();
  std::vector<std::wstring> paths;
  ScanFolderForPictures(Utf8ToWide(pages.string()) + L"/", paths);
  page->AddFiles(paths);
  FrameWnd frame(*page);
  frame.Create(nullptr, L"frame", WS_POPUP, 0);
  FrameClock idleClock(frame);
  const Clock::time_point idleEnd = Clock::now() + std::chrono::seconds(2);
  ServeUntil([&] { return Clock::now() >= idleEnd; });
  const FrameClock::Stall idle = idleClock.Stop();

  FrameClock runClock(frame);
  const Clock::time_point runStart = Clock::now();
  uitest::Click(wnd, L"batchconvertbtn");
  ServeUntil([] { return g_convertTaskMgr->PendingCount() == 0; });
  const double run = Ms(Clock::now() - runStart);
  const FrameClock::Stall stall = runClock.Stop();
  int done = 0;
  for (int row = 0; row < page->List()->GetCount(); ++row)
    if (uitest::FindInRow(*page, L"BatchOCR_List", row, L"file_convered")->IsVisible()) ++done;
  std::printf("longest interface stall while 100 pictures are recognised (%d done in %.1f s, %d frames): %.2f ms, "
              "%.2f ms of it the interface thread's own work; most own work in one frame %.2f ms (idle: %.2f ms, "
              "%.2f ms; target <= 50 ms)\n",
              done, run / 1000, runClock.Frames(), stall.wallMs, stall.cpuMs, runClock.Busiest(), idle.wallMs,
              idle.cpuMs);

  DestroyWindow(frame);
  DestroyWindow(wnd);
  return 0;
}
