// Opening and preparing large pictures, each against the way that decodes the whole picture,
// measured in the same run:
//  1. a 20000 x 20000 PNG opened for the view: the interface thread's longest stall while it
//     opens, and the peak memory of the process that opens it;
//  2. a 12-megapixel phone photo from the start of the open to the first drawn frame;
//  3. a 48-megapixel phone photo prepared for upload.
// Usage: picture_open_bench [work folder]
#include <glib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "client/imaging/picture_canvas.h"
#include "client/imaging/picture_prep.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The view's frame, drawn as the picture view draws it.
void DrawViewFrame(PictureCanvas& canvas) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 528, 451);
  cairo_t* cr = cairo_create(surface);
  canvas.SetViewSize(528, 451);
  canvas.Paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

struct OpenFigures {
  double longestStallMs = 0;
  double firstFrameMs = 0;
};

// Opens the picture as the pages do: decoded on a thread of its own while the interface thread
// serves its loop (a 1 ms timer stands for the window's events), then drawn once. offThread
// false: the old way, the whole picture decoded on the interface thread.
OpenFigures Open(const std::wstring& path, bool offThread) {
  OpenFigures figures;
  PictureCanvas canvas;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  Clock::duration longest{};
  std::function<void()> beat = [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
  };
  guint timer = g_timeout_add(1, [](gpointer data) -> gboolean {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_CONTINUE;
  }, &beat);
  if (offThread) {
    std::atomic<bool> done{false};
    ViewPicture picture;
    std::thread decoder([&] {
      picture = DecodeForView(path);
      done = true;
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    decoder.join();
    beat();
    canvas.SetPicture(std::move(picture));
  } else {
    Image whole;
    whole.Load(WideToAnsi(path));
    beat();
    canvas.Load(path);
  }
  DrawViewFrame(canvas);
  beat();
  figures.firstFrameMs = Ms(Clock::now() - start);
  g_source_remove(timer);
  figures.longestStallMs = Ms(longest);
  return figures;
}

// Runs Open in a child process, so each way's peak memory is its own; the child's maximum
// resident size in MB.
double PeakMegabytes(const std::wstring& path, bool offThread, OpenFigures& figures) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const OpenFigures measured = Open(path, offThread);
    (void)!write(pipeEnds[1], &measured, sizeof measured);
    _exit(0);
  }
  close(pipeEnds[1]);
  (void)!read(pipeEnds[0], &figures, sizeof figures);
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return usage.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  TempFolder scratch("picture-open-bench");
  const fs::path work = argc > 1 ? fs::path(argv[1]) : scratch.path();
  const fs::path huge = work / "huge.png", photo12 = work / "photo12.jpg", photo48 = work / "photo48.jpg";
  std::fprintf(stderr, "making the pictures...\n");
  if (!testpictures::HugePng(huge, 20000, 20000) ||
      !testpictures::PhonePhoto(photo12, 4000, 3000, {"Phone Photo"}, 150, 40, 97) ||
      !testpictures::PhonePhoto(photo48, 8000, 6000, {"Phone Photo"}, 300, 40, 97)) {
    std::fprintf(stderr, "the pictures could not be made\n");
    return 1;
  }

  OpenFigures now, before;
  const double nowMb = PeakMegabytes(Utf8ToWide(huge.string()), true, now);
  const double beforeMb = PeakMegabytes(Utf8ToWide(huge.string()), false, before);
  std::printf("20000x20000 PNG open: longest interface stall %.1f ms (whole decode on the interface thread: %.1f ms), "
              "peak memory %.0f MB (whole decode: %.0f MB), first frame after %.0f ms (whole decode: %.0f ms)\n",
              now.longestStallMs, before.longestStallMs, nowMb, beforeMb, now.firstFrameMs, before.firstFrameMs);

  OpenFigures photoNow, photoBefore;
  PeakMegabytes(Utf8ToWide(photo12.string()), true, photoNow);
  PeakMegabytes(Utf8ToWide(photo12.string()), false, photoBefore);
  std::printf("12 MP photo to first frame: %.0f ms (whole decode: %.0f ms)\n", photoNow.firstFrameMs,
              photoBefore.firstFrameMs);

  const fs::path prepared = work / "prepared.jpg";
  Clock::time_point start = Clock::now();
  const PreparedUpload upload = PrepareForUpload(Utf8ToWide(photo48.string()), Utf8ToWide(prepared.string()));
  const double prepareMs = Ms(Clock::now() - start);
  const std::uintmax_t bytes = upload.status == PrepareStatus::kReady ? fs::file_size(prepared) : 0;
  start = Clock::now();
  const bool converted = ConvertPictureToJpeg(100, Utf8ToWide(photo48.string()), Utf8ToWide((work / "q100.jpg").string()));
  const double convertMs = Ms(Clock::now() - start);
  std::printf("48 MP photo prepared for upload: %.0f ms, %.1f MB (whole re-encode at quality 100: %.0f ms, %.1f MB)\n",
              prepareMs, bytes / 1e6, convertMs, converted ? fs::file_size(work / "q100.jpg") / 1e6 : 0.0);
  return upload.status == PrepareStatus::kReady ? 0 : 1;
}
