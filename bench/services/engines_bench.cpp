// PP-OCR in the server against the tesseract program started once per picture, on the cores this
// bench may run on (run it under taskset to narrow them), in the same run: warm time per
// 1280 x 800 screen and per 12 MP phone photo, pictures per second for a batch through pelornocr
// (targets: 1.5x tesseract on 2 cores, 4x on 15), the server's resident memory after 40 screens
// (target < 400 MB) and its peak with 16 concurrent 6000 x 6000 pictures (target < 1.5 GB, each
// answered or refused within 20 s). Every figure comes with the load average: other work on the
// machine moves it, the ratios much less. Arguments go to every server the bench starts and set
// the in-process engine alike, e.g. --recognitions 2 --recognition-threads 1.
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "services/app/server_options.h"
#include "services/recognition/ppocr/ppocr_engine.h"
#include "services/recognition/ppocr/ppocr_files.h"
#include "tests/services/accuracy/corpus.h"
#include "tests/services/cloud_service.h"
#include "tests/services/page_picture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_pictures.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
  Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// VmRSS (now) or VmHWM (the peak) of the process, in MB.
double MemoryMb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1) / 1024.0;
  }
  return 0;
}

std::string Load() {
  std::ifstream file("/proc/loadavg");
  double one = 0, five = 0;
  file >> one >> five;
  char text[64];
  std::snprintf(text, sizeof text, "load %.1f/%.1f", one, five);
  return text;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool Run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double TesseractSeconds(const std::string& path) {
  return Seconds([&] {
    if (!Run("tesseract " + Quoted(path) + " - -l chi_sim+eng >/dev/null 2>&1")) {
      std::fprintf(stderr, "tesseract failed on %s\n", path.c_str());
    }
  });
}

std::string Saved(const TempFolder& folder, const std::string& name, const std::string& bytes) {
  const std::string path = (folder / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Lines of the corpus's text laid out as a 1280 x 800 screen of two columns.
std::string ScreenPicture(const std::vector<CorpusPicture>& corpus, int width, int height,
                          int fontPixels) {
  std::vector<std::string> lines;
  for (const CorpusPicture& picture : corpus) {
    for (const std::string& line : picture.lines) lines.push_back(line);
  }
  Page page{.width = width, .height = height};
  const int perColumn = (height - 40) / (fontPixels + fontPixels / 2);
  for (int column = 0; column < 2; ++column) {
    PageText text{.x = 20 + column * width / 2, .y = 20, .lines = {}, .fontPixels = fontPixels,
                  .lineGap = fontPixels / 2};
    for (int i = 0; i < perColumn && !lines.empty(); ++i) {
      text.lines.push_back(lines.back().substr(0, 120));
      lines.pop_back();
    }
    page.texts.push_back(text);
  }
  return RenderPage(page);
}

std::string PelornocrCommand(const LocalServer& server, const TempFolder& folder,
                             const std::vector<std::string>& paths, const std::string& out) {
  const std::string cli = (LocalServer::ProgramPath().parent_path() / "pelornocr").string();
  std::string command = "PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) +
                        " XDG_DATA_HOME=" + Quoted((folder / "xdg").string()) + " " +
                        Quoted(cli) + " recognize --out " + Quoted((folder / out).string()) +
                        " --credentials " +
                        Quoted((server.dataFolder() / "cloud-account.json").string());
  for (const std::string& path : paths) command += " " + Quoted(path);
  // The count of pictures not recognised; the progress on standard error is left out.
  return "(" + command + " 2>/dev/null | grep -c \"$(printf '\\t')failed\" || true)";
}

// Warm PP-OCR in this process against the tesseract program, taking turns on the picture.
void ReportWarmTime(PpocrEngine& engine, const std::string& what, const std::string& path,
                    int runs) {
  auto picture = std::make_shared<const std::string>(ReadFileBytes(path));
  const Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
  engine.Recognize(picture, false, deadline);
  std::vector<double> ppocr, tesseract;
  for (int i = 0; i < runs; ++i) {
    ppocr.push_back(Seconds([&] { engine.Recognize(picture, false, deadline); }));
    tesseract.push_back(TesseractSeconds(path));
  }
  std::printf("%s: PP-OCR warm %.0f ms, tesseract program %.0f ms, %.1fx faster (%s)\n",
              what.c_str(), 1000 * Median(ppocr), 1000 * Median(tesseract),
              Median(tesseract) / Median(ppocr), Load().c_str());
}

// The server's arguments: PP-OCR and the bench's own.
std::vector<std::string> g_serverArgs = {"--engine", "ppocr"};

void ReportBatch(const TempFolder& folder, const std::vector<std::string>& paths) {
  LocalServer server({}, g_serverArgs);
  const std::string command = PelornocrCommand(server, folder, {paths.front()}, "warm");
  Run(command + " >/dev/null");
  const double ppocr = Seconds([&] {
    Run(PelornocrCommand(server, folder, paths, "batch") + " >" + Quoted((folder / "failed").string()));
  });
  double tesseract = 0;
  for (const std::string& path : paths) tesseract += TesseractSeconds(path);
  std::string failed = ReadFileBytes(folder / "failed");
  while (!failed.empty() && std::isspace(static_cast<unsigned char>(failed.back()))) failed.pop_back();
  std::printf(
      "batch of %zu pictures: pelornocr over the server %.1f pictures/s (%s not recognised), "
      "tesseract program once per picture %.1f pictures/s, %.1fx faster (%s)\n",
      paths.size(), paths.size() / ppocr, failed.c_str(),
      paths.size() / tesseract, tesseract / ppocr, Load().c_str());
}

void ReportScreenMemory(const TempFolder& folder, const std::string& screen) {
  LocalServer server({}, g_serverArgs);
  const double warm = MemoryMb(server.pid(), "VmRSS");
  Run(PelornocrCommand(server, folder, std::vector<std::string>(40, screen), "screens") +
      " >/dev/null");
  std::printf("server resident memory: started %.0f MB, after 40 screens %.0f MB (%s)\n", warm,
              MemoryMb(server.pid(), "VmRSS"), Load().c_str());
}

// 16 pictures of 6000 x 6000 at once: the server's peak memory, and how long the last answer
// took.
void ReportLargeConcurrent(const std::string& large) {
  std::vector<std::string> args = g_serverArgs;
  args.insert(args.end(), {"--recognition-timeout", "20"});
  LocalServer server({}, args);
  CloudClient client(server);
  const std::string token = client.Token();
  const std::string body = ImageRequestBody(large);
  std::vector<std::future<std::pair<int, double>>> replies;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 16; ++i) {
    replies.push_back(std::async(std::launch::async, [&] {
      const int status = client.Recognize(token, body).status;
      return std::pair{status, std::chrono::duration<double>(Clock::now() - start).count()};
    }));
  }
  int recognised = 0, refused = 0;
  double last = 0;
  for (auto& reply : replies) {
    auto [status, seconds] = reply.get();
    (status == 200 ? recognised : refused) += 1;
    last = std::max(last, seconds);
  }
  std::printf(
      "16 concurrent 6000 x 6000 pictures: %d recognised, %d refused, the last answer after "
      "%.1f s; server peak resident memory %.0f MB (%s)\n",
      recognised, refused, last, MemoryMb(server.pid(), "VmHWM"), Load().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::string> args = {"--data", "unused"};
  args.insert(args.end(), argv + 1, argv + argc);
  std::string error;
  std::optional<ServerOptions> options = ParseServerOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "engines_bench: %s\n", error.c_str());
    return 2;
  }
  g_serverArgs.insert(g_serverArgs.end(), argv + 1, argv + argc);
  std::string why;
  std::optional<PpocrFiles> files = FindPpocrFiles(why);
  if (!files) {
    std::fprintf(stderr, "engines_bench: %s\n", why.c_str());
    return 1;
  }
  cpu_set_t cores;
  CPU_ZERO(&cores);
  sched_getaffinity(0, sizeof cores, &cores);
  std::optional<int> pictures;
  if (options->recognitions) pictures = static_cast<int>(*options->recognitions);
  const RecognitionBudget budget = MachineRecognitionBudget(pictures, options->recognitionThreads);
  std::printf("on %d cores: pictures at once %d, threads each %d\n", CPU_COUNT(&cores),
              budget.picturesInFlight, budget.threadsPerPicture);

  const std::vector<CorpusPicture> corpus = RenderedCorpus();
  TempFolder folder("pelorn-bench");
  const std::string screen = Saved(folder, "screen.png", ScreenPicture(corpus, 1280, 800, 14));
  const std::string photo = (folder / "photo.jpg").string();
  if (!testpictures::PhonePhoto(photo, 4000, 3000, {"Phone Photo", "Grain Everywhere"}, 150, 40,
                                97)) {
    std::fprintf(stderr, "engines_bench: the phone photo cannot be made\n");
    return 1;
  }
  {
    PpocrEngine engine(*files, budget);
    ReportWarmTime(engine, "1280 x 800 screen", screen, 5);
    ReportWarmTime(engine, "12 MP phone photo", photo, 3);
  }
  std::vector<std::string> batch;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const bool jpeg = corpus[i].bytes.starts_with("\xFF\xD8");
    batch.push_back(Saved(folder, "picture" + std::to_string(i) + (jpeg ? ".jpg" : ".png"),
                          corpus[i].bytes));
  }
  ReportBatch(folder, batch);
  ReportScreenMemory(folder, screen);
  ReportLargeConcurrent(ScreenPicture(corpus, 6000, 6000, 40));
  return 0;
}
