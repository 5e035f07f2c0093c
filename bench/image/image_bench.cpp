// Picture preparation and batch figures, each against a reference measured in the same run:
//  1. ConvertPictureToJpeg on a 12-megapixel picture against "cjpeg -quality 100";
//  2. recognition of coloured text from JPEGs with 4:2:0 and 4:4:4 chroma, and their sizes;
//  3. the time per picture of a 20-picture batch beyond the server's own time.
// Usage: image_bench [work folder]   (needs cjpeg and pelornocr-server)
#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "client/app/app_globals.h"
#include "client/imaging/picture_prep.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/convert_task_mgr.h"
#include "kit/image/image.h"
#include "kit/win/encoding.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

namespace fs = std::filesystem;

// Figures go to standard error; the recognition client's diagnostic lines to /dev/null.
std::FILE* g_report = stderr;

using Clock = std::chrono::steady_clock;

// Reads the clock itself, so the span ends at the moment of the call, in seconds.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Sorts its own copy, leaving the caller's run order as it was. The list must not be empty; of
// five times it gives the third smallest, and an even count gives the upper of the two middle
// ones.
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Whatever work returns is dropped; only its duration counts.
template <typename Work>
double Timed(Work work) {
  const auto start = Clock::now();
  work();
  return Seconds(start);
}

// A 4000 × 3000 photo-like picture: smooth colour fields, grain and dark text-like bars.
bool MakeLargePicture(const fs::path& path) {
  const int width = 4000, height = 3000;
  FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
  // A fixed seed makes the same grain, and so the same picture, on every run.
  unsigned seed = 12345;
  for (int y = 0; y < height; ++y) {
    // FreeImage stores the bottom row first, so the flip makes y count down from the top of the
    // picture.
    BYTE* row = FreeImage_GetScanLine(dib, height - 1 - y);
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      // Four bits of the generator give 0 to 15, shifted to a grain of -8 to 7.
      const int grain = static_cast<int>((seed >> 16) & 15) - 8;
      // Ink falls in the second of every three 40-row bands (rows 40-79, 160-199 and so on).
      // Within it, the first of every seven 9-pixel columns stays empty like a gap between words,
      // and the last term knocks out 5 of every 23 positions to give ragged edges.
      const bool ink = (y / 40) % 3 == 1 && (x / 9) % 7 != 0 && (x * 7 + y * 3) % 23 > 4;
      // Red climbs from 120 at the left to 219 at the right before grain.
      const int r = ink ? 30 : 120 + 100 * x / width + grain;
      const int g = ink ? 30 : 90 + 120 * y / height + grain;
      const int b = ink ? 60 : 200 - 100 * x / width + grain;
      row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(std::clamp(r, 0, 255));
      row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(std::clamp(g, 0, 255));
      row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(std::clamp(b, 0, 255));
    }
  }
  const bool saved = FreeImage_Save(FIF_BMP, dib, path.c_str(), 0);
  FreeImage_Unload(dib);
  return saved;
}

// Needs no server. A failure to make the picture ends only this part, and the caller goes on to
// the others.
void BenchLargePicture(const fs::path& work) {
  const fs::path source = work / "large.bmp";
  if (!MakeLargePicture(source)) {
    std::fprintf(g_report, "cannot make the 12-megapixel picture\n");
    return;
  }
  const std::wstring wideSource = Utf8ToWide(source.string());
  const std::wstring ours = Utf8ToWide((work / "ours.jpg").string());
  const std::string cjpeg420 = "cjpeg -quality 100 -outfile '" + (work / "cjpeg.jpg").string() +
                               "' '" + source.string() + "'";
  // Full-resolution chroma gives the encoder more samples than the 4:2:0 reference, so the two
  // show how much of the time depends on chroma.
  const std::string cjpeg444 = "cjpeg -quality 100 -sample 1x1 -outfile '" +
                               (work / "cjpeg444.jpg").string() + "' '" + source.string() + "'";
  // Interleaved runs, so that other load on the machine falls on all three alike.
  std::vector<double> oursTimes, ref420Times, ref444Times;
  for (int i = 0; i < 5; ++i) {
    oursTimes.push_back(Timed([&] { ConvertPictureToJpeg(100, wideSource, ours); }));
    // The reference times include starting a shell and the cjpeg process, which the in-process
    // conversion does not pay for.
    ref420Times.push_back(Timed([&] { return std::system(cjpeg420.c_str()); }));
    ref444Times.push_back(Timed([&] { return std::system(cjpeg444.c_str()); }));
  }
  const double oursTime = Median(oursTimes);
  const double ref420 = Median(ref420Times);
  const double ref444 = Median(ref444Times);
  std::fprintf(g_report, "12 MP BMP -> JPEG q100 (median of 5)\n");
  std::fprintf(g_report, "  ConvertPictureToJpeg            %7.3f s  %9ju bytes\n", oursTime,
              static_cast<std::uintmax_t>(fs::file_size(work / "ours.jpg")));
  std::fprintf(g_report, "  cjpeg -quality 100 (4:2:0)      %7.3f s  %9ju bytes\n", ref420,
              static_cast<std::uintmax_t>(fs::file_size(work / "cjpeg.jpg")));
  std::fprintf(g_report, "  cjpeg -quality 100 -sample 1x1  %7.3f s  %9ju bytes\n", ref444,
              static_cast<std::uintmax_t>(fs::file_size(work / "cjpeg444.jpg")));
  // A ratio above 1 means that ConvertPictureToJpeg took longer than cjpeg.
  std::fprintf(g_report, "  ratio to cjpeg 4:2:0 %.2f, to cjpeg 4:4:4 %.2f\n", oursTime / ref420,
              oursTime / ref444);
}

// Recolours a black-on-white picture: ink coverage mixes the text colour into the ground.
bool Recolour(const fs::path& path, unsigned ink, unsigned ground) {
  Image image;
  // The loop below steps three bytes a pixel, so the picture must be 24-bit first.
  if (!image.Load(path.string()) || !image.IncreaseBpp24()) return false;
  FIBITMAP* dib = image.Bitmap();
  for (int y = 0; y < image.Height(); ++y) {
    BYTE* row = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < image.Width(); ++x) {
      BYTE* p = row + x * 3;
      // Black gives 1, white 0, and a smoothed edge something between. Green can stand for all
      // three channels because the source is grey, and it is read before the writes below replace
      // it.
      const double a = 1.0 - p[FI_RGBA_GREEN] / 255.0;
      auto mix = [&](int shift) {
        // For an edge pixel of 128 with ink 0xCC1A1A on white, a is about 0.498, so red becomes
        // 0.498 * 204 + 0.502 * 255, rounded by the 0.5 to 230.
        return static_cast<BYTE>(a * ((ink >> shift) & 255) + (1 - a) * ((ground >> shift) & 255) + 0.5);
      };
      p[FI_RGBA_RED] = mix(16);
      p[FI_RGBA_GREEN] = mix(8);
      p[FI_RGBA_BLUE] = mix(0);
    }
  }
  // PNG is lossless, so the only colour loss in the comparison comes from the JPEG step.
  return FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
}

// Drops all white space, so that differing spaces and line breaks do not count as recognition
// errors.
std::wstring Squeezed(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (!std::iswspace(c)) out += c;
  return out;
}

// Levenshtein distance in a single row: after round i, row[j] is the cost of turning the first i
// characters of a into the first j of b. "ab" against "b" takes the row from 0 1 to 1 1 to 2 1, so
// the distance is 1.
std::size_t EditDistance(const std::wstring& a, const std::wstring& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Here row[j] still holds the previous round's value, row[j - 1] already this round's, and
      // diagonal the previous round's value one column back.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Makes 18 pictures, six colour pairs in three sizes, and has each recognised once per chroma
// setting. The client must be signed in already.
void BenchChroma(const fs::path& work) {
  const std::vector<std::string> lines = {"Invoice 2024-0917 total 3,482.50", "识别彩色文字的效果",
                                          "Quick brown foxes jump over lazy dogs"};
  std::wstring truth;
  for (const std::string& line : lines) truth += Utf8ToWide(line);
  truth = Squeezed(truth);
  const struct {
    const char* name;
    unsigned ink, ground;
  } colours[] = {
      {"red on white", 0xCC1A1A, 0xFFFFFF},     {"blue on yellow", 0x1A33CC, 0xFFFFB3},
      {"red on green", 0xD93333, 0x339933},     {"white on blue", 0xFFFFFF, 0x1A4DCC},
      {"magenta on cyan", 0xCC1ACC, 0x99F2F2},  {"orange on purple", 0xF28C1A, 0x661A80},
  };
  const int sizes[] = {14, 18, 24};
  std::size_t errors[2] = {}, characters = 0, bytes[2] = {};
  std::fprintf(g_report, "coloured text, character errors (edit distance) per JPEG chroma\n");
  std::fprintf(g_report, "  %-18s %4s %8s %8s\n", "colours", "px", "4:2:0", "4:4:4");
  int n = 0;
  for (const auto& colour : colours) {
    for (int size : sizes) {
      const fs::path png = work / ("colour" + std::to_string(n++) + ".png");
      if (!RenderTextPicture(png, lines, {.fontPixels = size, .margin = 16, .lineGap = size / 2}) ||
          !Recolour(png, colour.ink, colour.ground)) {
        std::fprintf(g_report, "cannot make %s\n", png.c_str());
        return;
      }
      std::size_t found[2];
      // Index 0 is 4:2:0 and 1 is 4:4:4 in found, errors and bytes alike.
      for (int k = 0; k < 2; ++k) {
        Image image;
        // Loaded afresh for each chroma, so both JPEGs start from the same PNG pixels.
        image.Load(png.string());
        image.IncreaseBpp24();
        image.SetJpegQuality(100);
        image.SetJpegChroma(k == 0 ? JpegChroma::k420 : JpegChroma::k444);
        const fs::path jpeg = work / (k == 0 ? "c420.jpg" : "c444.jpg");
        image.SaveJpeg(jpeg.string());
        bytes[k] += fs::file_size(jpeg);
        const std::string text = RecognizeImageFile(1, Utf8ToWide(jpeg.string()));
        found[k] = EditDistance(Squeezed(AnsiToWide(text.c_str())), truth);
        errors[k] += found[k];
      }
      // Counted once per picture, not per chroma, since each error total is divided by it
      // separately.
      characters += truth.size();
      std::fprintf(g_report, "  %-18s %4d %8zu %8zu\n", colour.name, size, found[0], found[1]);
    }
  }
  std::fprintf(g_report, "  total errors of %zu characters: 4:2:0 %zu (%.1f%%), 4:4:4 %zu (%.1f%%)\n",
              characters, errors[0], 100.0 * errors[0] / characters, errors[1],
              100.0 * errors[1] / characters);
  std::fprintf(g_report, "  JPEG bytes: 4:2:0 %zu, 4:4:4 %zu (%.2fx)\n", bytes[0], bytes[1],
              static_cast<double>(bytes[1]) / bytes[0]);
}

void BenchBatch(const fs::path& work) {
  const int kPictures = 20;
  std::vector<fs::path> pictures;
  for (int i = 0; i < kPictures; ++i) {
    const fs::path path = work / ("page" + std::to_string(i) + ".png");
    RenderTextPicture(path, {"Batch page " + std::to_string(i), "Quick brown foxes jump",
                             "over the lazy dogs again"});
    pictures.push_back(path);
  }
  // The server's own time: the same prepared files recognised one after another.
  double serverTime = 0;
  for (const fs::path& picture : pictures) {
    const std::wstring jpeg = Utf8ToWide((work / "direct.jpg").string());
    ConvertPictureToJpeg(100, Utf8ToWide(picture.string()), jpeg);
    // The clock starts after the conversion, so preparation counts as time beyond the server's in
    // the final figure.
    const auto start = Clock::now();
    RecognizeImageFile(0, jpeg);
    serverTime += Seconds(start);
  }

  std::mutex lock;
  std::condition_variable changed;
  int ended = 0;
  // Set before the first task is added, so that no ending is missed.
  GetConverCtrl().SetStatusHandler([&](ConvertNotice& notice) {
    // Failed pictures count as ended too; otherwise one failure would leave the wait below without
    // an end.
    if (notice.code != ConvertState::kDone && notice.code != ConvertState::kFailed) return;
    std::lock_guard<std::mutex> guard(lock);
    ++ended;
    changed.notify_all();
  });
  // A list never moves its elements, so a reference passed to AddTask stays valid as more items
  // are added. It is declared outside the block to outlive mgr.
  std::list<BatchFileItem> items;
  const auto start = Clock::now();
  {
    ConvertTaskMgr mgr;
    for (const fs::path& picture : pictures) {
      BatchFileItem& item = items.emplace_back();
      item.id = NextBatchItemId();
      item.fullPath = Utf8ToWide(picture.string());
      item.fileName = Utf8ToWide(picture.filename().string());
      mgr.AddTask(item);
    }
    std::unique_lock<std::mutex> wait(lock);
    // The predicate is tested before sleeping, so pictures that ended before this point are not
    // lost.
    changed.wait(wait, [&] { return ended == kPictures; });
  }
  // Taken after the block, so the time includes destroying mgr.
  const double batchTime = Seconds(start);
  // The handler refers to this function's locals and must be gone before they are.
  GetConverCtrl().SetStatusHandler(nullptr);
  // With 6 s in all and 5 s for the server, the figure is 1000 * 1 / 20 = 50 ms per picture.
  std::fprintf(g_report, "20-picture batch: %.2f s in all, server's own time %.2f s, beyond it %.0f ms per "
              "picture\n",
              batchTime, serverTime, 1000 * (batchTime - serverTime) / kPictures);
}

}  // namespace

int main(int argc, char** argv) {
  // The iswspace test in Squeezed follows this locale.
  std::setlocale(LC_ALL, "C.UTF-8");
  std::freopen("/dev/null", "w", stdout);
  TempFolder scratch("image-bench");
  const fs::path work = argc > 1 ? fs::path(argv[1]) : scratch.path();
  fs::create_directories(work);
  BenchLargePicture(work);

  LocalServer server;
  // Points the client at the local server, so it has to come before the sign-in.
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  g_dataFolder = Utf8ToWide((work / "data").string()) + L"/";
  HttpGlobalInit();
  const LocalCloudAccount& account = server.cloudAccount();
  OcrSignIn(Utf8ToWide(account.userName), Utf8ToWide(account.password),
            Utf8ToWide(account.domainName), Utf8ToWide(account.region));
  // Both remaining parts depend on recognition, so without a token the run ends here.
  if (g_ocrClient.token().empty()) {
    std::fprintf(g_report, "no token from the local server\n");
    return 1;
  }
  BenchChroma(work);
  BenchBatch(work);
  HttpGlobalCleanup();
  return 0;
}
