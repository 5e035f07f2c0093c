// The update program's installer download and the installer digest against their references, on
// the same file from the same server in the same run: the updater's download with progress and
// the client's HttpDownloadFile vs the curl program; FileMd5Hex vs the md5sum program. Each is run
// several times, taking turns, and the median counts.
#include <json/json.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "client/companions/file_md5.h"
#include "client/net/http.h"
#include "kit/win/encoding.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "updater/install_task.h"

namespace {

using benchtiming::Median;
using benchtiming::Seconds;

constexpr std::size_t kFileBytes = 50u << 20;
constexpr int kRounds = 7;

bool RunQuietly(const std::vector<std::string>& args) { return benchtiming::RunQuietly(args) == 0; }

// The install window's side: the bench only needs the reports to be delivered.
class SilentReporter : public InstallReporter {
 public:
  void SetProgress(int percent) override { last = percent; }
  void ShowFailure(InstallFailure) override {}
  void SendInstallDone() override {}
  int last = -1;
};

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(20261215);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = random();
    std::copy_n(reinterpret_cast<const char*>(&word), 8, bytes.data() + i);
  }
  return bytes;
}

void Report(const char* what, double ours, const char* reference, double theirs) {
  std::printf("%-34s %8.3f s  %7.1f MB/s | %-8s %8.3f s  %7.1f MB/s | speed ratio %.2fx\n", what,
              ours, kFileBytes / 1e6 / ours, reference, theirs, kFileBytes / 1e6 / theirs,
              theirs / ours);
}

}  // namespace

int main() {
  LocalServer server({}, {"--publish-sample-release"});
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  HttpGlobalInit();

  // The sample release's installer becomes a 50 MB file; the service serves whatever is there.
  const std::filesystem::path channel = server.dataFolder() / "releases" / "10001";
  Json::Value release;
  std::ifstream(channel / "release.json") >> release;
  const std::string installer = release["installer"].asString();
  std::ofstream(channel / installer, std::ios::binary | std::ios::trunc) << RandomBytes(kFileBytes);
  const std::string url = server.baseAddress() + "/download/ocr/10001/" + installer;

  TempFolder folder("pelorn-download-bench");
  const std::string byUpdater = (folder / "updater").string();
  const std::string byClient = (folder / "client").string();
  const std::string byCurl = (folder / "curl").string();
  const std::string caFile = server.caFile().string();

  auto reporter = std::make_shared<SilentReporter>();
  InstallTask task{.url = Utf8ToWide(url), .path = Utf8ToWide(byUpdater), .window = reporter};
  std::vector<double> updater, client, curl, digest, md5sum;
  for (int round = 0; round <= kRounds; ++round) {
    // Round 0 warms the page cache, the server and the connection set-up; it is not counted.
    double u = Seconds([&] { return DownloadTask(task).code == CURLE_OK; });
    double c = Seconds([&] { return HttpDownloadFile(Utf8ToWide(url), Utf8ToWide(byClient)); });
    double r = Seconds([&] {
      return RunQuietly({"curl", "-sS", "--fail", "--cacert", caFile, "-o", byCurl, url});
    });
    if (round == 0) {
      const std::wstring hex = FileMd5Hex(Utf8ToWide(byUpdater));
      if (reporter->last != 100 || hex.empty() || FileMd5Hex(Utf8ToWide(byCurl)) != hex ||
          FileMd5Hex(Utf8ToWide(byClient)) != hex) {
        std::fprintf(stderr, "the downloads differ or progress did not reach 100\n");
        return 1;
      }
      continue;
    }
    updater.push_back(u);
    client.push_back(c);
    curl.push_back(r);
  }
  // The digests run apart from the downloads, once their written pages are flushed, and take
  // turns going first.
  sync();
  for (int round = 0; round < kRounds; ++round) {
    auto ours = [&] { return !FileMd5Hex(Utf8ToWide(byUpdater)).empty(); };
    auto theirs = [&] { return RunQuietly({"md5sum", byUpdater}); };
    if (round % 2 == 0) {
      digest.push_back(Seconds(ours));
      md5sum.push_back(Seconds(theirs));
    } else {
      md5sum.push_back(Seconds(theirs));
      digest.push_back(Seconds(ours));
    }
  }

  std::printf("%zu MB file, median of %d rounds, server %s\n", kFileBytes >> 20, kRounds,
              server.baseAddress().c_str());
  Report("updater download (DownloadTask)", Median(updater), "curl", Median(curl));
  Report("client download (HttpDownloadFile)", Median(client), "curl", Median(curl));
  Report("FileMd5Hex", Median(digest), "md5sum", Median(md5sum));
  return 0;
}
