// What retrying costs pelornocr: 100 small pictures with no outage, retries on (--retry-for 120)
// against off (--retry-for 0), median of three runs each; then a run whose server is killed and
// started again after two seconds: the whole run against the runs without an outage, and the time
// it lost beyond the outage itself (from the kill until the server listens again): the recovery.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 100;
constexpr int kRounds = 3;
const std::vector<std::string> kServerArgs = {"--engine", "tesseract"};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs the command, telling onLine the count of result lines after each; true when it exits 0.
bool RunReadingLines(const std::string& command, const std::function<void(int)>& onLine) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[4096];
  int lines = 0;
  while (std::fgets(line, sizeof line, pipe)) onLine(++lines);
  return pclose(pipe) == 0 && lines == kPictures;
}

}  // namespace

int main() {
  TempFolder data("pelornocr-retry-bench-data");
  auto server = std::make_unique<LocalServer>(data.path(), kServerArgs, std::filesystem::path(), ServerPort::kKept);
  TempFolder work("pelornocr-retry-bench");
  const std::filesystem::path pictures = work / "pictures";
  std::filesystem::create_directories(pictures);
  RenderTextPicture(pictures / "p0.png", {"Invoice of the batch", "Total due: 107.00"});
  for (int i = 1; i < kPictures; ++i)
    std::filesystem::copy_file(pictures / "p0.png", pictures / ("p" + std::to_string(i) + ".png"));
  const std::string recogniser =
      "PELORN_SETTINGS=" + Quoted(server->settingsFile().string()) + " XDG_DATA_HOME=" +
      Quoted((work / "xdg").string()) + " " + Quoted(std::string(PELORN_BIN_DIR) + "/pelornocr") +
      " recognize --jobs 4 --credentials " + Quoted((data / "cloud-account.json").string()) + " --out " +
      Quoted((work / "out").string()) + " " + Quoted(pictures.string()) + " 2>/dev/null";
  const auto timed = [&](const std::string& retryFor) {
    return benchtiming::Seconds(
        [&] { return RunReadingLines("sh -c " + Quoted(recogniser + " --retry-for " + retryFor), [](int) {}); });
  };
  timed("0");  // warm-up
  std::vector<double> off, on;
  for (int round = 0; round < kRounds; ++round) {
    off.push_back(timed("0"));
    on.push_back(timed("120"));
  }
  const double withoutRetries = benchtiming::Median(off);
  const double withRetries = benchtiming::Median(on);

  double outage = 0;
  const Clock::time_point start = Clock::now();
  const bool allDone = RunReadingLines(recogniser + " --retry-for 600", [&](int lines) {
    if (lines == 20) {
      const Clock::time_point killed = Clock::now();
      kill(server->pid(), SIGKILL);
      server.reset();
      std::this_thread::sleep_for(std::chrono::seconds(2));
      server = std::make_unique<LocalServer>(data.path(), kServerArgs, std::filesystem::path(), ServerPort::kKept);
      outage = Since(killed);
    }
  });
  const double outageRun = Since(start);
  std::printf("%d pictures, --jobs 4, no outage: retries off %.2f s, on %.2f s (%.2fx)\n", kPictures,
              withoutRetries, withRetries, withRetries / withoutRetries);
  std::printf("server killed after 20 results and listening again %.2f s later: %s, %.2f s in all (%.2fx the "
              "run without an outage); recovery (time lost beyond the outage) %.2f s\n",
              outage, allDone ? "every picture recognised" : "NOT every picture recognised", outageRun,
              outageRun / withRetries, outageRun - withRetries - outage);
  return allDone ? 0 : 1;
}
