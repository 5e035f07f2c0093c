// Toolkit costs: repainting a full 1120 x 720 window off screen, and SendMessage round trips
// from a worker thread to the interface thread.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <atomic>
#include <thread>

#include "kit/ui/render_window.h"
#include "kit/ui/ui.h"

namespace {

// A main-window-sized layout: dark title bar with options and buttons, a body of labels,
// buttons with pictures, an edit, a rich edit and a bottom bar, all in CJK text.
std::wstring MainLayout() {
  // Twelve rows of 26 units take 312 of the body's height, so they fit between the 94-unit title
  // bar and the 90-unit bottom bar, which leave 536 of the 720.
  std::wstring rows;
  for (int i = 0; i < 12; ++i)
    rows += L"<HorizontalLayout height='26'><Label text='第" + std::to_wstring(i) +
            L"行 识别结果' width='200' textcolor='#FF666666' endellipsis='true'/>"
            L"<Button text='打开文件' width='90' height='26' hottextcolor='#FF4399FD' normalimage=\"file='img\\btn.png' source='0,0,90,30' corner='4,4,4,4'\"/>"
            L"<Control/><Progress width='200' height='8' padding='0,9,20,0' bkcolor='#FFEEEEEE' foreimage=\"file='img\\fg.png'\" value='60'/></HorizontalLayout>";
  // The rows are spliced into the left column, so a change to their count or height changes how
  // much work a repaint measures.
  return L"<Window size='1120,720' roundcorner='4,4'>"
         L"<Font id='0' name='微软雅黑' size='12'/><Font id='1' name='微软雅黑' size='14' default='true'/>"
         L"<VerticalLayout bkcolor='#FFFFFFFF'>"
         L"<HorizontalLayout height='94' bkcolor='#FF2e343d'>"
         L"<Control width='245' bkimage=\"file='img\\btn.png' source='0,0,90,30'\"/>"
         L"<Option text='单个识别' width='110' textcolor='#FFFFFFFF' group='g' selected='true'/>"
         L"<Option text='批量识别' width='110' textcolor='#FFFFFFFF' group='g'/>"
         L"<Option text='截屏识别' width='110' textcolor='#FFFFFFFF' group='g'/><Control/>"
         L"<Button text='请登录' width='60' textcolor='#FFFFFFFF' font='0'/></HorizontalLayout>"
         L"<HorizontalLayout><VerticalLayout width='530' padding='20,22,0,0' bordersize='1' bordercolor='#FFF5F5F5'>" +
         rows +
         L"</VerticalLayout><RichEdit padding='22,22,20,20' text='一段识别出来的文字。\nSecond line of recognised text.' "
         L"bordersize='1' bordercolor='#FFF5F5F5' textcolor='#FF666666'/></HorizontalLayout>"
         L"<HorizontalLayout height='90' bkcolor='#FFF7FAFC'><Label text='输出目录:' width='60' height='15' padding='20,33,0,0'/>"
         L"<Edit text='/home/user/Desktop/' width='202' height='24' padding='8,33,0,0' bordersize='1' bordercolor='#FFb9c7dd'/>"
         L"<Control/><Button text='开始识别' width='188' height='46' padding='0,20,80,0' textcolor='#FFFFFFFF' "
         L"normalimage=\"file='img\\btn.png' source='0,0,90,30'\"/></HorizontalLayout>"
         L"</VerticalLayout></Window>";
}

// A window built from whatever layout string it is given: Repaint passes either a whole XML
// document or the name of a layout file, and GetSkinFile hands it on unchanged. The resource
// number must match the one Repaint selects a package for.
class BenchWnd : public WindowImplBase {
 public:
  explicit BenchWnd(std::wstring layout) : m_layout(std::move(layout)) {}
  const wchar_t* GetWindowClassName() const override { return L"BenchWnd"; }
  std::wstring GetSkinFile() override { return m_layout; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  // The same 129 that Repaint passes to SelectEmbeddedPackage; changing one without the other
  // parts the window from its chosen package.
  int GetResourceID() const override { return 129; }

 private:
  std::wstring m_layout;
};

// Builds the window once outside the timed loop, then times nothing but painting its client area
// into a memory surface. Setup failures skip the benchmark with a message instead of timing an
// empty window.
void Repaint(benchmark::State& state, const std::string& package, const std::wstring& layout) {
  InitUI(UiBackendKind::Headless);
  // The package must be chosen before Create, because the window names its resources by number 129
  // alone.
  if (!SelectEmbeddedPackage(129, package)) {
    state.SkipWithError("package not in this build");
    return;
  }
  BenchWnd wnd(layout);
  if (!wnd.Create(nullptr, L"bench", WS_POPUP, 0)) {
    state.SkipWithError("layout did not build");
    return;
  }
  // The surface takes its size from the created window, so it covers the client area whatever size
  // the layout asked for.
  RECT all;
  GetClientRect(wnd, &all);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, all.right, all.bottom);
  // The surface is shared by the iterations, while the drawing context is made anew in each, so no
  // clip or transform carries over from one repaint to the next.
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    // The whole client rectangle is passed as the area to paint, which makes each iteration a full
    // repaint and not an update of some changed part.
    wnd.PaintWindow(cr, all);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush makes pending work finish inside the timed iteration.
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
  DestroyWindow(wnd);
}

// Answers WM_USER with wParam + 1, so the sender can tell a real reply from a default result: 41
// must come back as 42. Other messages go to the base class.
class PingWnd : public CWindowWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"PingWnd"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_USER) return static_cast<LRESULT>(wParam + 1);
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
};

// A 1120 x 720 layout of CJK labels, picture buttons, progress bars and edits.
void BM_FullRepaint1120x720(benchmark::State& state) { Repaint(state, "default", MainLayout()); }
BENCHMARK(BM_FullRepaint1120x720)->Unit(benchmark::kMillisecond);

// The client's own main window layout, when its package is built too.
void BM_FullRepaintClientMainWindow(benchmark::State& state) { Repaint(state, "client", L"mainwnd.xml"); }
BENCHMARK(BM_FullRepaintClientMainWindow)->Unit(benchmark::kMillisecond);

// One iteration is 1000 round trips plus the start and join of the worker, so a result of 5 ms
// means about 5 µs for each message.
void BM_ThousandSendMessagesFromWorker(benchmark::State& state) {
  InitUI(UiBackendKind::Headless);
  PingWnd wnd;
  wnd.Create(nullptr, L"ping", WS_POPUP, 0, 0, 0, 10, 10);
  for (auto _ : state) {
    // Atomic because the worker writes it while the interface thread reads it in the loop
    // condition.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      // The sends run one after another, each waiting for its reply; a wrong reply aborts the
      // program, since the timing would then mean nothing.
      for (int i = 0; i < 1000; ++i)
        if (SendMessage(wnd, WM_USER, static_cast<WPARAM>(i), 0) != i + 1) std::abort();
      // Set before the wake-up message is posted, so that the check this message brings about
      // already sees true.
      done = true;
      PostMessage(wnd, WM_NULL);  // wakes the loop for the last check
    });
    // The interface thread has to keep handling messages here, or the worker's SendMessage calls
    // would never be answered. The condition says when to go on, hence the negation.
    RunNestedLoop([&] { return !done.load(); });
    // The worker refers to done and wnd, so it must have ended before this iteration's variables
    // go; destroying a thread that is still joinable would also terminate the program.
    worker.join();
  }
  DestroyWindow(wnd);
}
BENCHMARK(BM_ThousandSendMessagesFromWorker)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
