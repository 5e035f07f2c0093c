// The two recognition engines against each other on the same pictures in the same run: PP-OCR's
// warm time per picture against Tesseract's (target <= 2x), the command-line recogniser over a
// PP-OCR server against the tesseract program started once per picture (target >= 3x faster),
// and the server's resident memory with each engine, its workers included.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "services/omp_launch.h"
#include "services/recognition/ppocr_engine.h"
#include "services/recognition/ppocr_files.h"
#include "services/tesseract_engine.h"
#include "tests/services/accuracy/corpus.h"
#include "tests/services/process_tree.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"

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

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool Run(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The server's memory with one engine, alone and with its workers, after it read the pictures.
void ReportMemory(const std::string& engine, const std::vector<std::string>& paths,
                  const std::string& cli, const TempFolder& folder) {
  LocalServer server({}, {"--engine", engine});
  auto total = [&server] {
    long kb = ResidentKb(server.pid());
    for (pid_t child : ChildrenOf(server.pid())) kb += ResidentKb(child);
    return kb;
  };
  const long warmServer = ResidentKb(server.pid()), warmTotal = total();
  std::string command = "PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) +
                        " XDG_DATA_HOME=" + Quoted((folder / "xdg").string()) + " " +
                        Quoted(cli) + " recognize --out " + Quoted((folder / engine).string()) +
                        " --credentials " +
                        Quoted((server.dataFolder() / "cloud-account.json").string());
  for (const std::string& path : paths) command += " " + Quoted(path);
  if (!Run(command + " >/dev/null 2>&1")) std::fprintf(stderr, "pelornocr failed\n");
  std::printf(
      "server resident memory with %s: warm %.0f MB (server %.0f MB + workers); after %zu "
      "pictures %.0f MB (server %.0f MB)\n",
      engine.c_str(), warmTotal / 1024.0, warmServer / 1024.0, paths.size(), total() / 1024.0,
      ResidentKb(server.pid()) / 1024.0);
}

}  // namespace

int main(int, char** argv) {
  EnsureOmpThreadLimit(argv);  // the in-process Tesseract gets the same setting as the server
  std::string why;
  std::optional<PpocrFiles> files = FindPpocrFiles(why);
  if (!files) {
    std::fprintf(stderr, "engines_bench: %s\n", why.c_str());
    return 1;
  }
  const std::vector<CorpusPicture> corpus = RenderedCorpus();
  TempFolder folder("pelorn-bench");
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < corpus.size(); ++i) {
    const bool jpeg = corpus[i].bytes.starts_with("\xFF\xD8");
    paths.push_back((folder / ("picture" + std::to_string(i) + (jpeg ? ".jpg" : ".png"))).string());
    std::ofstream(paths.back(), std::ios::binary) << corpus[i].bytes;
  }

  // One engine of each, warm, taking turns on each picture so both see the same machine.
  std::vector<double> ppocrSeconds, tesseractSeconds;
  {
    PpocrEngine ppocr(*files, MachineRecognitionBudget(1, std::nullopt));
    TesseractEngine tesseract(1);
    const Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
    auto picture = [&](std::size_t i) { return std::make_shared<const std::string>(corpus[i].bytes); };
    ppocr.Recognize(picture(0), false, deadline);
    tesseract.Recognize(picture(0), false, deadline);
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      ppocrSeconds.push_back(Seconds([&] { ppocr.Recognize(picture(i), false, deadline); }));
      tesseractSeconds.push_back(
          Seconds([&] { tesseract.Recognize(picture(i), false, deadline); }));
    }
  }
  double ppocrTotal = 0, tesseractTotal = 0;
  for (double s : ppocrSeconds) ppocrTotal += s;
  for (double s : tesseractSeconds) tesseractTotal += s;
  std::printf(
      "%zu pictures, one warm engine each: PP-OCR median %.0f ms, mean %.0f ms; Tesseract median "
      "%.0f ms, mean %.0f ms; PP-OCR/Tesseract %.2fx (target <= 2x)\n",
      corpus.size(), 1000 * Median(ppocrSeconds), 1000 * ppocrTotal / corpus.size(),
      1000 * Median(tesseractSeconds), 1000 * tesseractTotal / corpus.size(),
      ppocrTotal / tesseractTotal);

  // The command-line recogniser over a PP-OCR server against tesseract once per picture.
  const std::string cli = (LocalServer::ProgramPath().parent_path() / "pelornocr").string();
  double cliSeconds = 0;
  {
    LocalServer server({}, {"--engine", "ppocr"});
    std::string command = "PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) +
                          " XDG_DATA_HOME=" + Quoted((folder / "xdg").string()) + " " +
                          Quoted(cli) + " recognize --out " + Quoted((folder / "cli").string()) +
                          " --credentials " +
                          Quoted((server.dataFolder() / "cloud-account.json").string());
    for (const std::string& path : paths) command += " " + Quoted(path);
    cliSeconds = Seconds([&] {
      if (!Run(command + " >/dev/null 2>&1")) std::fprintf(stderr, "pelornocr failed\n");
    });
  }
  double programSeconds = Seconds([&] {
    for (const std::string& path : paths) {
      if (!Run("tesseract " + Quoted(path) + " - -l chi_sim+eng >/dev/null 2>&1")) {
        std::fprintf(stderr, "tesseract failed\n");
      }
    }
  });
  std::printf(
      "%zu pictures: pelornocr over a PP-OCR server %.2f s, tesseract program once per picture "
      "%.2f s, pelornocr %.1fx faster (target >= 3x)\n",
      paths.size(), cliSeconds, programSeconds, programSeconds / cliSeconds);

  ReportMemory("ppocr", paths, cli, folder);
  ReportMemory("tesseract", paths, cli, folder);
  return 0;
}
