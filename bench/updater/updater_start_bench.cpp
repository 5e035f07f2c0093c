// The update program's start until its check is answered, against the local server with no
// update due: a whole run of PelornOCRUpdate without arguments (single instance, the values, the
// start-up check's two requests, the end) against one GET of the same address by the curl
// program, in the same run. The rounds take turns and the median counts; target: ≤ 300 ms.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/updater/served_release.h"

namespace fs = std::filesystem;
using benchtiming::Median;
using benchtiming::RunQuietly;
using benchtiming::Seconds;

namespace {

constexpr int kRounds = 15;

}  // namespace

int main() {
  TempFolder home("pelorn-updater-bench");
  for (const char* folder : {"data", "config", "run", "programs"}) fs::create_directories(home / folder);
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  // No window is due, and none may open.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  LocalServer server;
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  ServedRelease release(server.dataFolder());
  release.SetVersion(PELORN_BUILD_VERSION);

  // The update program reads the installed version from the client beside it; its own copy
  // carries the same version.
  const fs::path updater = home / "programs" / "PelornOCRUpdate";
  fs::copy_file(PELORN_UPDATER, updater);
  fs::copy_file(PELORN_UPDATER, home / "programs" / "PelornOCR");
  const std::string url = server.baseAddress() + "/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/" +
                          PELORN_BUILD_VERSION + "/channel/10001";
  const std::string caFile = server.caFile().string();

  std::vector<double> ours, curl;
  for (int round = 0; round <= kRounds; ++round) {
    const std::function<bool()> start = [&] { return RunQuietly({updater.string()}) == 1; };
    const std::function<bool()> get = [&] {
      return RunQuietly({"curl", "-sS", "--fail", "--cacert", caFile, url}) == 0;
    };
    const bool oursFirst = round % 2 == 0;
    const double a = Seconds(oursFirst ? start : get);
    const double b = Seconds(oursFirst ? get : start);
    if (round == 0) continue;  // warms the caches and the server
    ours.push_back(oursFirst ? a : b);
    curl.push_back(oursFirst ? b : a);
  }
  const double o = Median(ours), c = Median(curl);
  std::printf("median of %d rounds, server %s\n", kRounds, server.baseAddress().c_str());
  std::printf("PelornOCRUpdate start to check answered (2 requests) %7.1f ms (target <= 300 ms)\n",
              o * 1e3);
  std::printf("curl, one GET of the same address                  %7.1f ms | ratio %.2fx\n",
              c * 1e3, o / c);
  return 0;
}
