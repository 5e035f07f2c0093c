// pelornocr on 40 pictures against the tesseract program started once per picture, in the same
// run on the same pictures: with --jobs at its default (the number of cores) and with --jobs 1.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 40;

double Seconds(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Single quotes make the shell take a path as one word, with spaces and special characters left as
// they are.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Blocks until the shell command ends, so a caller's timing covers process start and exit. A
// failure is only reported on stderr and the bench goes on. The number printed is the raw wait
// status: on Linux an exit code of 1 shows as 256.
void Run(const std::string& command) {
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
}

}  // namespace

int main() {
  LocalServer server;
  TempFolder work("pelornocr-cli-bench");
  const std::filesystem::path pictures = work / "pictures";
  std::filesystem::create_directories(pictures);
  for (int i = 0; i < kPictures; ++i) {
    const std::string n = std::to_string(i);
    // The number makes each picture's text different: picture 3 reads a total of 121.00, the last
    // one, 39, 373.00.
    RenderTextPicture(pictures / ("p" + n + ".png"),
                      {"Invoice " + n + " of the batch", "文字识别 第" + n + "页",
                       "Total due: " + std::to_string(100 + 7 * i) + ".00"});
  }
  // The variables stand before the program name, so the shell sets them for that command alone.
  // Each run below appends its own options and input.
  const std::string recogniser =
      "PELORN_SETTINGS=" + Quoted(server.settingsFile().string()) + " XDG_DATA_HOME=" +
      Quoted((work / "xdg").string()) + " " + Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") +
      " recognize --credentials " + Quoted((server.dataFolder() / "cloud-account.json").string()) +
      " --out " + Quoted((work / "out").string());
  // Not timed: one picture goes through first, so that first-use costs don't fall on the default
  // run, which is measured first.
  Run(recogniser + " --jobs 1 " + Quoted((pictures / "p0.png").string()) + " >/dev/null 2>&1");

  const double defaultJobs = Seconds(
      [&] { Run(recogniser + " " + Quoted(pictures.string()) + " >/dev/null 2>/dev/null"); });
  const double oneJob = Seconds([&] {
    Run(recogniser + " --jobs 1 " + Quoted(pictures.string()) + " >/dev/null 2>/dev/null");
  });
  // One process after another, so the program's start-up is counted 40 times.
  const double program = Seconds([&] {
    for (int i = 0; i < kPictures; ++i)
      Run("tesseract " + Quoted((pictures / ("p" + std::to_string(i) + ".png")).string()) +
          " - -l chi_sim+eng >/dev/null 2>&1");
  });
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  std::printf("%d pictures: pelornocr (default --jobs) %.2f s, pelornocr --jobs 1 %.2f s, "
              "tesseract program once per picture %.2f s\n",
              kPictures, defaultJobs, oneJob, program);
  // Above 1 means pelornocr took less time: 40 s against 8 s prints 5.00x. The target is only
  // printed; missing it doesn't change the exit code.
  std::printf("pelornocr %.2fx faster than tesseract (target >= 4x); --jobs 1 %.2fx\n",
              program / defaultJobs, program / oneJob);
  return 0;
}
