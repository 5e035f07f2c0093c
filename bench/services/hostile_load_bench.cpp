// pelornocr-server under load and attack: 32 clients recognising a small picture over and over,
// first alone, then while 8 slow clients hold connections and a stream of hostile requests runs
// (compressed bombs, header floods, over-long addresses, announced huge bodies, picture bombs,
// noise pictures that run into the recognition deadline). Reports whether every good request was
// answered right (or "busy" at once, when the recognition queue is full: that client then waits
// as told), the p95 latency of the small recognitions in both phases, and the server's peak
// resident memory.
#include <curl/curl.h>
#include <json/json.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/net/ocr_client.h"
#include "tests/services/raw_tls.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both phases run the same number of clients for the same kPhase, so their latency figures can be
// compared directly.
constexpr int kClients = 32;
constexpr int kSlowClients = 8;
constexpr std::chrono::seconds kPhase{30};

// Reads one kB figure from /proc for the server. The field is given with its colon, as in
// "VmRSS:", and atol skips the padding after it and stops at the unit, so "VmRSS:   204800 kB"
// gives 204800. A process that is gone or a field that is absent gives -1.
long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// Serves as both the body and the header callback of libcurl. It has to return the full byte
// count, since libcurl takes a smaller number as a write error and aborts the transfer.
std::size_t Collect(char* block, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(block, size * count);
  return size * count;
}

// A transfer that fails leaves status at 0, which SaysHelloWorld rejects, so timeouts and dropped
// connections are counted as wrong without a separate error field.
struct Reply {
  long status = 0;
  std::string body;
  curl_off_t retryAfter = 0;  // seconds; a 503 with it is the server's "busy"
};

// Opens a fresh handle for each call, so every request pays for its own connection and TLS
// handshake. Nothing is shared between calls, which lets all the client threads run it at once.
Reply Post(const std::string& url, const std::string& caFile, const std::string& token,
           const std::string& body) {
  Reply reply;
  CURL* handle = curl_easy_init();
  std::string tokenHeader = "X-Auth-Token:" + token;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type:application/json");
  headers = curl_slist_append(headers, tokenHeader.c_str());
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer here, so body must stay alive until curl_easy_perform returns;
  // the caller's reference ensures that.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for its timeouts, which would not work in a process with many
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(handle) == CURLE_OK) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    // Gives 0 when the answer has no Retry-After header, which is how RunClients tells a plain 503
    // from a "busy" one.
    curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &reply.retryAfter);
  }
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  return reply;
}

// Signs in with the server's own account and takes the token from the response headers, not from
// the body. It returns an empty string when the header is not there, for instance because the
// request failed.
std::string Token(const LocalServer& server) {
  const LocalCloudAccount& account = server.cloudAccount();
  Json::Value body;
  Json::Value& user = body["auth"]["identity"]["password"]["user"];
  user["domain"]["name"] = account.domainName;
  user["name"] = account.userName;
  user["password"] = account.password;
  body["auth"]["identity"]["methods"].append("password");
  body["auth"]["scope"]["project"]["name"] = account.region;
  std::string token;
  CURL* handle = curl_easy_init();
  std::string url = server.baseAddress() + "/v3/auth/tokens";
  std::string text = body.toStyledString();
  std::string headersSeen;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type:application/json");
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO, server.caFile().c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, text.c_str());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, Collect);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headersSeen);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  std::string ignored;
  // Without a target of its own the response body would go to standard output and end up in the
  // report.
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &ignored);
  curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  std::size_t at = headersSeen.find("X-Subject-Token: ");
  if (at == std::string::npos) return token;
  // 17 is the length of "X-Subject-Token: ", so at now points to the first character of the value,
  // which runs up to the carriage return.
  at += 17;
  return headersSeen.substr(at, headersSeen.find('\r', at) - at);
}

bool SaysHelloWorld(const Reply& reply) {
  return reply.status == 200 && reply.body.find("\"words\":\"Hello World\"") != std::string::npos;
}

std::string ImageBody(const std::string& picture) {
  Json::Value body;
  body["image"] = Base64EncodeLines(picture);
  return body.toStyledString();
}

// Builds a small body that unpacks to size bytes. Zeros shrink by roughly a thousand to one, so
// the 256 MiB asked for in main travel as a few hundred kB.
std::string GzipOfZeros(std::size_t size) {
  std::string zeros(size, '\0');
  // compressBound reckons with the shorter zlib wrapper; the extra 32 bytes leave room for the
  // gzip header and trailer, so a single deflate call with Z_FINISH can complete the stream.
  uLongf capacity = compressBound(static_cast<uLong>(size)) + 32;
  std::string out(capacity, '\0');
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper, matching the Content-Encoding
  // the request announces.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(capacity);
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Makes a raw PBM bitmap with one bit per pixel. The side must be a multiple of 8 so that rows
// fill whole bytes: 3200 gives 400 bytes by 3200 rows, 1,280,000 bytes of noise. The fixed seed
// makes the picture the same in every run.
std::string NoisePicture(int side) {
  std::string bytes = "P4\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
  std::mt19937 random(11);
  for (int i = 0; i < side / 8 * side; ++i) bytes += static_cast<char>(random());
  return bytes;
}

// A GIF of 35 bytes that declares 46000 x 46000 pixels. That is 2,116,000,000 pixels, just under
// the 2,147,483,647 a signed 32-bit count can hold, so a check that only looks for overflow would
// let it pass.
std::string GifBomb() {
  // GIF stores its 16-bit numbers low byte first: 46000 is 0xB3B0 and becomes the bytes B0 B3.
  auto word = [](int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  // The pieces containing zero bytes are built with an explicit length, because a plain literal
  // would end at its first zero.
  return "GIF89a" + word(46000) + word(46000) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
         "\x2c" + word(0) + word(0) + word(46000) + word(46000) + std::string(1, '\0') +
         std::string("\x02\x02\x4c\x01\0", 5) + "\x3b";
}

// Each answered request adds one latency, and wrong is a subset of answered. Busy replies are in
// neither, so the quick refusals do not pull the percentiles down.
struct Phase {
  std::vector<double> latencies;  // seconds, of the small recognitions answered
  int answered = 0;
  int busy = 0;  // answered "busy" at once; that client waits as told before its next request
  int wrong = 0;
};

// kClients threads send the small picture back to back until the phase ends.
Phase RunClients(const std::string& url, const std::string& caFile, const std::string& token,
                 const std::string& body) {
  Phase phase;
  std::mutex lock;
  Clock::time_point end = Clock::now() + kPhase;
  std::vector<std::jthread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      // The time is checked only before a request starts. One already under way is finished and
      // counted, so a phase can outlast kPhase by the length of its last request or busy wait.
      while (Clock::now() < end) {
        Clock::time_point start = Clock::now();
        Reply reply = Post(url, caFile, token, body);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (reply.status == 503 && reply.retryAfter > 0) {
          {
            // The inner scope frees the lock before the sleep; holding it through the wait would
            // stop the other clients from recording their results.
            std::lock_guard guard(lock);
            ++phase.busy;
          }
          std::this_thread::sleep_for(std::chrono::seconds(reply.retryAfter));
          continue;
        }
        std::lock_guard guard(lock);
        phase.latencies.push_back(seconds);
        ++phase.answered;
        if (!SaysHelloWorld(reply)) ++phase.wrong;
      }
    });
  }
  // Destroying the jthreads joins them. This has to happen before phase is returned, as they write
  // to it by reference.
  clients.clear();
  return phase;
}

// Sorts its own copy and picks by rank without interpolating. With 10 values, p 0.5 takes index 5,
// while p 1.0 gives 10 and is clamped to 9, the maximum.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

void Report(const char* name, const Phase& phase) {
  std::printf(
      "%-22s %4d answered, %d wrong or failed, %d busy; "
      "latency p50 %.2f s, p95 %.2f s, max %.2f s\n",
      name, phase.answered, phase.wrong, phase.busy, Percentile(phase.latencies, 0.5),
      Percentile(phase.latencies, 0.95), Percentile(phase.latencies, 1.0));
}

}  // namespace

int main() {
  // The raw connections may write after the server has closed them; the default action of SIGPIPE
  // would then end the whole bench.
  signal(SIGPIPE, SIG_IGN);
  // Done before any thread starts, since global initialisation is not thread-safe in every
  // libcurl.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  TempFolder folder("pelorn-hostile-bench");
  if (!RenderTextPicture(folder / "small.png", {"Hello World"})) return 1;
  std::ifstream in(folder / "small.png", std::ios::binary);
  std::string small((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  LocalServer server;
  const std::string token = Token(server);
  const std::string caFile = server.caFile().string();
  const std::string ocrUrl = server.baseAddress() + "/v1.0/ocr/general-text";
  const std::string smallBody = ImageBody(small);
  std::printf("server resident after start: %ld MB\n", StatusKb(server.pid(), "VmRSS:") / 1024);

  std::atomic<bool> running{true};
  std::atomic<long> peakKb{0};
  std::jthread sampler([&] {
    while (running) {
      // Only this thread writes peakKb, so the separate load and store lose no update. A -1 from
      // StatusKb cannot lower the peak.
      peakKb = std::max(peakKb.load(), StatusKb(server.pid(), "VmRSS:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  Phase quiet = RunClients(ocrUrl, caFile, token, smallBody);
  // Copied between the phases, because the sampler goes on raising peakKb while the hostile
  // traffic runs.
  long quietPeakKb = peakKb;

  std::atomic<bool> attacking{true};
  std::atomic<int> hostileSent{0};
  std::vector<std::jthread> attackers;
  for (int i = 0; i < kSlowClients; ++i) {
    // The index is captured by value, as the loop variable changes and goes away while the thread
    // runs. Even indexes stay silent and odd ones send slowly, four of each.
    attackers.emplace_back([&, i] {
      while (attacking) {
        if (i % 2 == 0) {  // says nothing at all
          int fd = ConnectLoopback(server.port());
          ClosedWithin(fd, std::chrono::seconds(30));
          close(fd);
          continue;
        }
        RawTlsConnection slow(server.port());  // a byte every 2 seconds
        for (char byte :
             std::string("GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: ") + std::string(100, 's')) {
          // The header is never finished with a blank line. Its 141 bytes at 2 seconds each would
          // take 282 seconds, far beyond the phase, so the connection ends when the server closes
          // it or when attacking turns false.
          if (!attacking || !slow.Send(std::string(1, byte))) break;
          std::this_thread::sleep_for(std::chrono::seconds(2));
        }
      }
    });
  }
  const std::string gzipBomb = GzipOfZeros(std::size_t{256} * 1024 * 1024);
  std::string manyHeaders;
  for (int i = 0; i < 5000; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  // Sent in turn over a new connection each time. The last entry announces 17,000,000 bytes and
  // sends none of them, which leaves the server to refuse by the header or wait for a body.
  const std::vector<std::string> hostile = {
      "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: " +
          std::to_string(gzipBomb.size()) + "\r\n\r\n" + gzipBomb,
      "GET /api/v3/user/autologin/pro/ocr/ver/1/channel/2/userid/" + std::string(8000, 'a') +
          "/token/b HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET / HTTP/1.1\r\nHost: x\r\n" + manyHeaders + "\r\n",
      "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nContent-Length: 17000000\r\n\r\n",
  };
  attackers.emplace_back([&] {
    for (std::size_t i = 0; attacking; ++i) {
      RawTlsConnection connection(server.port());
      connection.Send(hostile[i % hostile.size()]);
      connection.Receive(std::chrono::seconds(30));
      ++hostileSent;
    }
  });
  const std::string bombBody = ImageBody(GifBomb());
  const std::string noiseBody = ImageBody(NoisePicture(3200));
  attackers.emplace_back([&] {
    for (int i = 0; attacking; ++i) {
      // The reply is dropped: whatever the server makes of these pictures, only the small
      // recognitions decide the result.
      Post(ocrUrl, caFile, token, i % 2 == 0 ? bombBody : noiseBody);
      ++hostileSent;
    }
  });

  Phase attacked = RunClients(ocrUrl, caFile, token, smallBody);
  // The flag must be cleared before the joins, since the loops look at nothing else and would
  // never end. The explicit clear is needed too: the request strings are declared after attackers
  // and would be destroyed before it at the end of main, while threads still used them.
  attacking = false;
  attackers.clear();
  // Stopped only after the hostile threads have ended, so the samples cover their last requests as
  // well.
  running = false;
  sampler.join();

  std::printf("%d clients, %d s per phase, 1 small picture (\"Hello World\") each request\n",
              kClients, static_cast<int>(kPhase.count()));
  Report("alone:", quiet);
  Report("under attack:", attacked);
  std::printf("hostile requests sent during the attack: %d (plus %d slow clients)\n",
              hostileSent.load(), kSlowClients);
  // VmHWM is the kernel's own peak and also catches spikes that fall between two samples 100 ms
  // apart.
  std::printf("server resident memory: peak %ld MB alone, %ld MB overall (VmHWM %ld MB)\n",
              quietPeakKb / 1024, peakKb.load() / 1024, StatusKb(server.pid(), "VmHWM:") / 1024);
  // Busy replies do not fail the run, and neither do slow ones; only a wrong or missing answer
  // changes the exit code.
  bool allRight = quiet.wrong == 0 && attacked.wrong == 0;
  std::printf("every good request answered right: %s\n", allRight ? "yes" : "NO");
  curl_global_cleanup();
  return allRight ? 0 : 1;
}
