/*
 * Runs the client's text fetch, its file downloads and its OCR client against loopback endpoints:
 * a plain HTTP server inside the test program, a port that accepts no conversation, a TLS server
 * and closed ports. A test that counts requests builds its own TestHttpServer, so the counter
 * starts at zero. The download tests and the last OCR test write below one shared temporary
 * folder. The OCR tests read captured stderr, because a failed transfer is told there while the
 * caller merely gets an empty string.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "tests/support/local_server.h"
#include "tests/support/silent_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// A plain HTTP server on a free loopback port, serving what a test registers.
class TestHttpServer {
 public:
  // Routes are registered before the port is bound, so the loop never starts with a half-filled
  // table. Only /old and /new count into requests; a download through the redirect therefore adds
  // two.
  TestHttpServer() {
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nothing here", "text/plain");
    });
    // The three bytes in front are the UTF-8 byte order mark. The last hex escape ends at h, which
    // is no hex digit; a text starting with a to f would be swallowed into it.
    server.Get("/marked", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\xEF\xBB\xBFhello", "text/plain");
    });
    server.Get("/old", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_redirect("/new");
    });
    server.Get("/new", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("final body", "application/octet-stream");
    });
    // Binding apart from listening makes the port known before the thread starts, so Url() works
    // as soon as the constructor returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave the loop running.
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Destroying the thread
  // object while it is still joinable would end the whole program.
  ~TestHttpServer() {
    server.stop();
    thread.join();
  }
  // The path is widened byte by byte, which is right for ASCII paths only.
  std::wstring Url(const std::string& path) const {
    return L"http://127.0.0.1:" + std::to_wstring(port) + std::wstring(path.begin(), path.end());
  }

  httplib::Server server;
  // Atomic because the handlers add to it on the server's threads while the test reads it on its
  // own.
  std::atomic<int> requests{0};
  int port = 0;
  std::thread thread;
};

// Made on first use and kept until the program ends, so files of one test are still there in the
// next and their names must not clash by accident.
const fs::path& Folder() {
  static const TempFolder folder("client-net-http");
  return folder.path();
}

}  // namespace

// An HTTP error status is not a transfer error: the 404 still gives CURLE_OK and its body as the
// text.
TEST(HttpGetText, ErrorPagesAreAnswersAndTheMarkIsDropped) {
  TestHttpServer server;
  HttpTextResult missing = HttpGetText(server.Url("/missing"));
  EXPECT_EQ(missing.code, CURLE_OK);
  EXPECT_EQ(missing.text, L"nothing here");
  HttpTextResult marked = HttpGetText(server.Url("/marked"));
  EXPECT_EQ(marked.code, CURLE_OK);
  EXPECT_EQ(marked.text, L"hello");
}

TEST(HttpGetText, SilentServerTimesOutWithEmptyText) {
  SilentPort silent;
  HttpTextResult result = HttpGetText(L"http://127.0.0.1:" + std::to_wstring(silent.port) + L"/");
  EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(result.text, L"");
}

TEST(HttpGetText, ServerOutsideTheTrustStoreIsRefused) {
  // This program trusts no extra CA, so the local server's certificate must not pass.
  LocalServer server;
  HttpTextResult result = HttpGetText(std::wstring(server.baseAddress().begin(),
                                                   server.baseAddress().end()) + L"/about");
  EXPECT_EQ(result.code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(HttpDownloadFile, FollowsRedirectsAndReplacesTheFile) {
  TestHttpServer server;
  fs::path target = Folder() / "download.bin";
  // These 32 bytes are longer than the 10 of "final body", so a download that wrote over the file
  // without emptying it would leave a tail. The temporary stream closes at the end of the
  // statement, before the download begins.
  std::ofstream(target) << "an older and much longer content";
  EXPECT_TRUE(HttpDownloadFile(server.Url("/old"), target.wstring()));
  EXPECT_EQ(ReadFileBytes(target), "final body");
  // One request for /old and one for /new.
  EXPECT_EQ(server.requests.load(), 2);
}

// A count of zero shows that the target is opened before anything is sent; a server is never asked
// for a body that has nowhere to go.
TEST(HttpDownloadFile, MissingFolderFailsWithoutATransfer) {
  TestHttpServer server;
  fs::path target = Folder() / "no-such-folder" / "download.bin";
  EXPECT_FALSE(HttpDownloadFile(server.Url("/old"), target.wstring()));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(server.requests.load(), 0);
}

TEST(HttpDownload, StoresWhatTheServerAnswersInANewOwnerOnlyFileWithProgress) {
  TestHttpServer server;
  // 300 << 10 is 307200 bytes, the figure that the last progress call has to report as both
  // received and total.
  const std::string big(300 << 10, 'x');
  server.server.Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  fs::create_directories(Folder() / "elsewhere");
  const fs::path planted = Folder() / "elsewhere" / "planted";
  const struct {
    const char* name;
    std::string path;
    const char* before;  // "link": a link to planted; "" nothing
    CURLcode code;
    long status;
    std::string body;
  } cases[] = {
      {"a redirect followed", "/old", "", CURLE_OK, 200, "final body"},
      {"an error page is stored too", "/missing", "an older file", CURLE_OK, 404, "nothing here"},
      {"a large body", "/big", "", CURLE_OK, 200, big},
      {"a link in its place is replaced, not followed", "/new", "link", CURLE_OK, 200, "final body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = Folder() / "downloaded";
    // Removes a link itself, not the file it points to, so every case starts without a target;
    // planted is then written afresh.
    fs::remove(target);
    std::ofstream(planted) << "planted";
    if (std::string(c.before) == "link") fs::create_symlink(planted, target);
    else if (*c.before) std::ofstream(target) << c.before;
    // Starting at -1 lets a first report of 0 count as forward, and makes the size checks fail if
    // the callback never runs.
    std::int64_t lastReceived = -1, lastTotal = -1;
    bool backwards = false;
    const HttpDownloadResult result =
        HttpDownload(server.Url(c.path), target.wstring(), [&](std::int64_t received, std::int64_t total) {
          backwards = backwards || received < lastReceived;
          lastReceived = received;
          lastTotal = total;
        });
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ReadFileBytes(target), c.body);
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Had the download written through the link, planted would now hold "final body".
    EXPECT_EQ(ReadFileBytes(planted), "planted");
    EXPECT_FALSE(backwards);
    // After a redirect the numbers belong to the final answer alone: 10 for /old, with nothing
    // added for the first hop.
    EXPECT_EQ(lastReceived, static_cast<std::int64_t>(c.body.size()));
    EXPECT_EQ(lastTotal, static_cast<std::int64_t>(c.body.size()));
  }
  EXPECT_EQ(HttpDownload(L"http://127.0.0.1:1/x", (Folder() / "refused").wstring()).code, CURLE_COULDNT_CONNECT);
}

TEST(OcrClient, UnreachableIdentityServiceGivesThreeFailureLines) {
  // This program's settings point the provider at a closed port.
  HWOcrClientToken client;
  // The region becomes part of the host name, which is why the log below has to show
  // iam.cn-north-4.localhost:1.
  client.set_credentials("user", "secret-password", "domain", "cn-north-4");
  ::testing::internal::CaptureStderr();
  client.get_token();
  std::fflush(stderr);
  std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(client.token(), "");
  // The first search insists on code 7, curl's CURLE_COULDNT_CONNECT; the later ones count the
  // same line with any code. Stepping on from at + 1 keeps a match from being found twice.
  std::size_t failures = 0;
  for (std::size_t at = output.find(" get_token curl_easy_perform() failed:7,");
       at != std::string::npos; at = output.find(" get_token curl_easy_perform() failed:", at + 1))
    ++failures;
  EXPECT_EQ(failures, 3u) << output;
  EXPECT_NE(output.find("endpoint: iam.cn-north-4.localhost:1\n"), std::string::npos) << output;
  // The log is written for people to read, so the password must not turn up in it even when
  // signing in fails.
  EXPECT_EQ(output.find("secret-password"), std::string::npos);
  EXPECT_EQ(output.find("get token success"), std::string::npos);
}

TEST(OcrClient, FailedRecognitionGivesEmptyText) {
  fs::path picture = Folder() / "picture.jpg";
  std::ofstream(picture) << "not really a picture";
  // A region name, so the request is sent and meets the closed port.
  g_ocrClient.set_credentials("user", "secret-password", "domain", "cn-north-4");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RecognizeImageFile(kFormatLines, picture.wstring()), "");
  std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("curl_easy_perform() failed:"), std::string::npos) << output;
}
