// pelornocr-server against its references on the same pictures in the same run:
// resident memory with warm engines; one picture through the server with the client's own
// RecognizeImageFile vs the engine called in-process; 20 pictures through the server vs the
// tesseract program started once per picture.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"
#include "services/recognition/omp_launch.h"
#include "services/recognition/tesseract_engine.h"
#include "services/store/file_io.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 20;

// Resident memory in kB, or -1 when the status file or the field cannot be read. The 6 skips
// "VmRSS:", and atol passes over the padding before the number.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The engine called directly, without a deadline worth the name.
void RecognizeInProcess(TesseractEngine& engine, const std::string& picture) {
  Clock::time_point deadline = Clock::now() + std::chrono::hours(1);
  engine.Recognize(std::make_shared<const std::string>(picture), false, deadline);
}

// Uses the steady clock, so an adjustment of the system time during a run cannot distort the
// result.
double Seconds(const std::function<void()>& work) {
  Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A bare POST trusting only the local CA: the round trip without the client's loading of the
// system trust store.
void BarePost(const std::string& url, const std::string& caFile, const std::string& token,
              const std::string& body) {
  CURL* handle = curl_easy_init();
  if (!handle) return;
  std::string tokenHeader = "X-Auth-Token:" + token;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type:application/json");
  headers = curl_slist_append(headers, tokenHeader.c_str());
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
  // Clears the directory of system certificates libcurl may have built in, leaving caFile as the
  // only source of trust.
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  // No size is given, so libcurl measures the body up to its first zero byte; that suits the JSON
  // text passed here, but would cut binary data short. The pointer is not copied and must outlive
  // the transfer.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  // Without a callback libcurl would print each answer to standard output.
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardBody);
  curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
}

// The client writes a diagnostic line per request; keep them out of the report.
class QuietStdout {
 public:
  // Keeps a duplicate of the real standard output, then points descriptor 1 at /dev/null. The
  // flush comes before the switch, so report text still in the buffer reaches its proper
  // destination.
  QuietStdout() : m_saved(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietStdout() {
    // Flushes while descriptor 1 still leads to /dev/null; if it were restored first, the buffered
    // client lines would appear in the report.
    std::fflush(stdout);
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
  }

 private:
  // The real standard output, owned by this object until the destructor puts it back and closes
  // the duplicate.
  int m_saved;
};

// Depends only on i, so main can call it again later for the expected text instead of storing it.
// For i = 2 the first line is "Invoice 1002 for order 17".
std::vector<std::string> PictureLines(int i) {
  return {"Invoice " + std::to_string(1000 + i) + " for order " + std::to_string(7 * i + 3),
          "文字识别测试第" + std::to_string(i) + "页", "Total amount due within 30 days"};
}

}  // namespace

int main(int, char** argv) {
  EnsureOmpThreadLimit(argv);  // the in-process engine gets the same setting as the server
  TempFolder folder("pelorn-bench");
  std::vector<std::string> paths;
  for (int i = 0; i < kPictures; ++i) {
    std::string path = (folder / ("picture" + std::to_string(i) + ".png")).string();
    if (!RenderTextPicture(path, PictureLines(i))) {
      std::fprintf(stderr, "cannot render %s\n", path.c_str());
      return 1;
    }
    paths.push_back(path);
  }

  LocalServer server({}, {"--engine", "tesseract"});  // the engine it is compared with
  // Taken before the first request, so it shows the server with its engines loaded but no picture
  // recognised yet.
  long warmKb = ResidentKb(server.pid());
  // Has to be set before the client code below runs, so that it works with this server's settings
  // file.
  setenv("PELORN_SETTINGS", server.settingsFile().c_str(), 1);
  HttpGlobalInit();
  const LocalCloudAccount& account = server.cloudAccount();
  TesseractEngine engine(1);
  std::vector<std::string> pictures;
  // Read in advance, so the in-process timings contain no disk access.
  for (const std::string& path : paths) pictures.push_back(*ReadWholeFile(path));

  // Server and engine take turns on each picture, so both see the same load of the machine.
  int rightThroughServer = 0;
  double serverSeconds = 0;
  double engineSeconds = 0;
  {
    QuietStdout quiet;
    OcrSignIn(AnsiToWide(account.userName.c_str()), AnsiToWide(account.password.c_str()),
              AnsiToWide(account.domainName.c_str()), AnsiToWide(account.region.c_str()));
    RecognizeImageFile(kFormatLines, AnsiToWide(paths[0].c_str()));  // warm-up of both
    RecognizeInProcess(engine, pictures[0]);
    for (int i = 0; i < kPictures; ++i) {
      serverSeconds += Seconds([&] {
        std::string text = RecognizeImageFile(kFormatLines, AnsiToWide(paths[i].c_str()));
        // A picture counts as right when its second line, the Chinese one with the page number,
        // appears in the answer; the two English lines are not checked.
        rightThroughServer += text.find(PictureLines(i)[1]) != std::string::npos;
      });
      engineSeconds += Seconds([&] { RecognizeInProcess(engine, pictures[i]); });
    }
  }
  // A request without a picture (answered 400 at once): what the round trip itself costs.
  double roundTripSeconds = 0;
  {
    QuietStdout quiet;
    std::wstring missing = AnsiToWide((folder / "missing.png").c_str());
    roundTripSeconds = Seconds([&] {
      for (int i = 0; i < kPictures; ++i) RecognizeImageFile(kFormatLines, missing);
    });
  }
  std::string ocrUrl = "https://ocr." + account.region +
                       ".localhost:" + std::to_string(server.port()) + "/v1.0/ocr/general-text";
  std::string caFile = server.caFile().string();
  // Only available after OcrSignIn above; the bare requests reuse the client's token instead of
  // signing in themselves.
  std::string token = g_ocrClient.token();
  double bareSeconds = Seconds([&] {
    for (int i = 0; i < kPictures; ++i) BarePost(ocrUrl, caFile, token, "{}");
  });
  // Encoding to base64 and JSON is done before the clock starts, so the bare timings cover just
  // the request and its answer.
  std::vector<std::string> bodies;
  for (const std::string& picture : pictures) {
    Json::Value body(Json::objectValue);
    body["image"] = Base64EncodeLines(picture);
    bodies.push_back(body.toStyledString());
  }
  double bareServerSeconds = 0;
  double bareEngineSeconds = 0;
  for (int i = 0; i < kPictures; ++i) {
    bareServerSeconds += Seconds([&] { BarePost(ocrUrl, caFile, token, bodies[i]); });
    // The engine is timed afresh here instead of reusing engineSeconds, so this ratio too compares
    // times taken in turns under the same load.
    bareEngineSeconds += Seconds([&] { RecognizeInProcess(engine, pictures[i]); });
  }

  // Read before the tesseract runs, when the server has handled 41 pictures: one warm-up, 20
  // through the client and 20 bare requests. That is the 2 * kPictures + 1 printed below.
  long afterKb = ResidentKb(server.pid());

  // Each picture starts a new process, so its start and the loading of the language models are
  // part of the time. That is the cost a warm server avoids.
  double programSeconds = Seconds([&] {
    for (const std::string& path : paths) {
      std::string command = "tesseract '" + path + "' - -l chi_sim+eng >/dev/null 2>&1";
      // A failed run is reported on standard error, but its time still goes into the total.
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "tesseract failed\n");
    }
  });
  HttpGlobalCleanup();

  std::printf("engines in the server: %zu (one per core)\n", DefaultEngineCount());
  std::printf("server resident memory, warm engines: %.1f MB; after its %d recognitions: %.1f MB\n",
              warmKb / 1024.0, 2 * kPictures + 1, afterKb / 1024.0);
  std::printf("pictures read right through the server: %d/%d\n", rightThroughServer, kPictures);
  std::printf(
      "one picture: RecognizeImageFile via server %.1f ms, engine in-process %.1f ms, "
      "ratio %.2fx (target <= 1.15x)\n",
      1000 * serverSeconds / kPictures, 1000 * engineSeconds / kPictures,
      serverSeconds / engineSeconds);
  std::printf("round trip without recognition (TLS connection, request, answer): %.1f ms\n",
              1000 * roundTripSeconds / kPictures);
  std::printf("same round trip with libcurl trusting only the local CA: %.1f ms\n",
              1000 * bareSeconds / kPictures);
  std::printf(
      "one picture: same requests with that libcurl %.1f ms, engine in-process %.1f ms, "
      "ratio %.2fx\n",
      1000 * bareServerSeconds / kPictures, 1000 * bareEngineSeconds / kPictures,
      bareServerSeconds / bareEngineSeconds);
  // Both totals cover the same 20 pictures one after another, without the server's warm-up: 4 s
  // against 10 s for the program would print 2.5x.
  std::printf(
      "%d pictures: server %.2f s, tesseract program %.2f s, server %.1fx faster "
      "(target >= 2x)\n",
      kPictures, serverSeconds, programSeconds, programSeconds / serverSeconds);
  return 0;
}
