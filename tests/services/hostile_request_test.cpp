// Requests no client of ours sends: the server answers each with a defined refusal, stays up,
// and keeps serving everyone else.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <future>
#include <thread>

#include "tests/services/cloud_service.h"
#include "tests/services/raw_tls.h"
#include "tests/support/text_picture.h"

namespace {

using std::chrono::seconds;

// size bytes of zeros, gzip-compressed: about a thousandth of the size.
std::string GzipOfZeros(std::size_t size) {
  z_stream stream{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own wrapper, to match Content-Encoding: gzip.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY),
            Z_OK);
  // One block of 1 MiB is fed over and over, so the input never lies in memory as a whole; 512 MiB
  // takes 512 rounds.
  std::string zeros(1024 * 1024, '\0');
  std::string out;
  char chunk[64 * 1024];
  for (std::size_t left = size; left > 0 || stream.avail_in > 0;) {
    if (stream.avail_in == 0) {
      std::size_t n = std::min(left, zeros.size());
      stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
      stream.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    // left is already reduced by the block in hand, so the last block itself goes in with
    // Z_FINISH, which makes deflate write the gzip trailer.
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full chunk may mean more output is waiting, so deflate runs again until it leaves room; by
    // then it has also taken all of the block.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk);
      stream.avail_out = sizeof chunk;
      deflate(&stream, flush);
      out.append(chunk, sizeof chunk - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

// The caller's headers are pasted in as they are, so each must end in CRLF or it would run into
// Content-Length. The length is taken from the body; cases that need a wrong, doubled or absent
// one write out their request by hand.
std::string Post(const std::string& path, const std::string& headers, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Get(const std::string& path, const std::string& headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + headers + "\r\n";
}

// Each header gets a name of its own: a count of 2 gives X-H0 and X-H1. No blank line follows, so
// the caller decides whether the head is ever finished.
std::string ManyHeaders(int count) {
  std::string headers;
  for (int i = 0; i < count; ++i) headers += "X-H" + std::to_string(i) + ": v\r\n";
  return headers;
}

// Takes the first entry that is not release.json. Directory order is unspecified, so the answer is
// only definite while the folder holds one other file; with none it is an empty string.
std::string InstallerName(const std::filesystem::path& dataFolder) {
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder / "releases/10001")) {
    if (entry.path().filename() != "release.json") return entry.path().filename();
  }
  return {};
}

class HostileRequestTest : public testing::Test {
 protected:
  // The tests share one server, so whatever a test leaves behind in it is there for the next.
  static void SetUpTestSuite() { s_server = new LocalServer({}, {"--publish-sample-release"}); }
  static void TearDownTestSuite() { delete s_server; }

  // A fresh client has to get a token, so this needs a whole request answered, not just an open
  // port.
  static void ExpectStillServing() {
    EXPECT_FALSE(CloudClient(*s_server).Token().empty()) << "the server stopped serving";
  }

  static LocalServer* s_server;
};
LocalServer* HostileRequestTest::s_server = nullptr;

TEST_F(HostileRequestTest, EachIsRefusedWithItsOwnStatus) {
  const std::string gzipBomb = GzipOfZeros(std::size_t{512} * 1024 * 1024);
  const std::string installer = "/download/ocr/10001/" + InstallerName(s_server->dataFolder());
  const std::string autoLogin = "/api/v3/user/autologin/pro/ocr/ver/1/channel/2/userid/";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // 17000000 is above 16 * 1024 * 1024 = 16777216, and the cases announcing it send no body, so
  // the refusal has to come from the header alone. The endless request line is 70000 bytes without
  // a line break, so its 414 must come before the line is complete.
  const Case cases[] = {
      {"gzip body inflating to 512 MB",
       Post("/v3/auth/tokens", "Content-Type: application/json\r\nContent-Encoding: gzip\r\n",
            gzipBomb),
       415},
      {"brotli body", Post("/v3/auth/tokens", "Content-Encoding: br\r\n", "x"), 415},
      {"sign-in address of 8000 characters", Get(autoLogin + std::string(8000, 'a') + "/token/b"),
       414},
      {"target of 3000 characters", Get("/" + std::string(3000, 'a')), 414},
      {"request line without end", std::string(70000, 'G'), 414},
      {"1000 headers", Get("/", ManyHeaders(1000)), 431},
      {"one header of 40 KB", Get("/", "X-Big: " + std::string(40 * 1024, 'b') + "\r\n"), 431},
      {"chunked body",
       "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0"
       "\r\n\r\n",
       411},
      {"body over 16 MB announced",
       "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nContent-Length: 17000000\r\n\r\n", 413},
      {"body over 16 MB announced with 100-continue",
       "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
       "Content-Length: 17000000\r\n\r\n",
       413},
      {"length beyond any number",
       "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\nContent-Length: "
       "99999999999999999999999\r\n\r\n",
       413},
      {"length not a number", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 12a\r\n\r\n", 400},
      {"two lengths",
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nxy", 400},
      {"bare line feed in a header", "GET / HTTP/1.1\r\nHost: x\nContent-Length: 5\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"unknown version", "GET / HTTP/7.0\r\nHost: x\r\n\r\n", 400},
      {"other expectation", "GET / HTTP/1.1\r\nHost: x\r\nExpect: miracles\r\n\r\n", 417},
      {"range past the end of an installer", Get(installer, "Range: bytes=1000000-\r\n"), 416},
      {"suffix range of nothing", Get(installer, "Range: bytes=-0\r\n"), 416},
  };
  for (const Case& c : cases) {
    RawTlsConnection connection(s_server->port());
    ASSERT_TRUE(connection.ok()) << c.what;
    connection.Send(c.request);  // the server may refuse before it has read everything
    std::string answer = connection.Receive(seconds(30));
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
  }
  ExpectStillServing();
}

// One well-formed range of an installer is served as it asks; several get the whole file once,
// so no short request makes the server send the file many times over.
TEST_F(HostileRequestTest, InstallerRangesAreOneOrTheWholeFile) {
  const std::string installer = "/download/ocr/10001/" + InstallerName(s_server->dataFolder());
  const std::uintmax_t size =
      std::filesystem::file_size(s_server->dataFolder() / "releases/10001" / InstallerName(s_server->dataFolder()));
  // With the 200 added below this makes 201 ranges, each asking for the whole file, in a header of
  // only some 600 bytes.
  std::string manyRanges = "Range: bytes=0-";
  for (int i = 0; i < 200; ++i) manyRanges += ",0-";
  // For a file of 100 bytes the open range 2- must give "bytes 2-99/100" and 98 bytes, because
  // positions count from 0 and the last is size - 1.
  struct Case {
    const char* what;
    std::string range;
    int status;
    std::string contentRange;  // empty: none
    std::uintmax_t bodyBytes;
  } cases[] = {
      {"one range", "Range: bytes=0-3\r\n", 206, "bytes 0-3/" + std::to_string(size), 4},
      {"an open range", "Range: bytes=2-\r\n", 206, "bytes 2-" + std::to_string(size - 1) + "/" + std::to_string(size),
       size - 2},
      {"two overlapping ranges", "Range: bytes=0-,0-\r\n", 200, "", size},
      {"two ranges", "Range: bytes=0-1,4-5\r\n", 200, "", size},
      {"200 ranges of the whole file", manyRanges + "\r\n", 200, "", size},
      {"no range", "", 200, "", size},
  };
  for (const Case& c : cases) {
    RawTlsConnection connection(s_server->port());
    ASSERT_TRUE(connection.ok()) << c.what;
    connection.Send(Get(installer, c.range));
    const std::string answer = connection.Receive(seconds(30));
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 300);
    const std::size_t headEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << c.what;
    const std::string head = answer.substr(0, headEnd);
    // The 4 is the blank line's CRLF CRLF between head and body. Counting the body exposes a file
    // sent more than once, which the status alone would not.
    EXPECT_EQ(answer.size() - headEnd - 4, c.bodyBytes) << c.what;
    EXPECT_EQ(head.find("multipart"), std::string::npos) << c.what;
    if (c.contentRange.empty())
      EXPECT_EQ(head.find("Content-Range"), std::string::npos) << c.what << ": " << head;
    else
      EXPECT_NE(head.find("Content-Range: " + c.contentRange + "\r\n"), std::string::npos) << c.what << ": " << head;
  }
}

// Connections that never speak or trickle a byte every two seconds hold no thread another
// request needs, and are closed once their time is up.
TEST_F(HostileRequestTest, SlowClientsLockNobodyOut) {
  constexpr int kSilent = 8;
  constexpr int kTrickling = 8;
  std::vector<int> silent;
  for (int i = 0; i < kSilent; ++i) silent.push_back(ConnectLoopback(s_server->port()));
  std::vector<std::future<std::string>> trickling;
  for (int i = 0; i < kTrickling; ++i) {
    // launch::async gives each trickler a thread at once; a deferred task would send nothing until
    // get() is called below.
    trickling.push_back(std::async(std::launch::async, [] {
      RawTlsConnection connection(s_server->port());
      // The text is 16 + 17 + 490 = 523 bytes, over 17 minutes at two seconds a byte, and it lacks
      // the closing blank line. The request can therefore never become complete, and the server
      // has to end the wait itself.
      const std::string request = "GET / HTTP/1.1\r\nHost: localhost\r\n" + ManyHeaders(50);
      for (char byte : request) {
        // A failed send ends the trickle early, and Receive then collects whatever answer the
        // server left.
        if (!connection.Send(std::string(1, byte))) break;
        std::this_thread::sleep_for(seconds(2));
      }
      return connection.Receive(seconds(60));
    }));
  }
  std::this_thread::sleep_for(seconds(1));
  for (int i = 0; i < 3; ++i) ExpectStillServing();
  // get() waits for each trickler to finish, so the silent connections below have been idle all
  // that time before they are checked.
  for (auto& answer : trickling) EXPECT_EQ(StatusOf(answer.get()), 408);
  for (int fd : silent) {
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ClosedWithin(fd, seconds(30)));
    close(fd);
  }
}

// 150 connections from one address that never speak, and some that trickle: the longest idle ones
// make way, so a health check and a recognition from the same address are still answered.
TEST_F(HostileRequestTest, ManyIdleConnectionsLockNobodyOut) {
  std::vector<int> idle;
  for (int i = 0; i < 150; ++i) idle.push_back(ConnectLoopback(s_server->port()));
  std::vector<std::unique_ptr<RawTlsConnection>> trickling;
  // These send a whole request line but no end of the head, so they count as begun requests,
  // unlike the silent ones. The vector keeps them open until the test ends.
  for (int i = 0; i < 20; ++i) {
    trickling.push_back(std::make_unique<RawTlsConnection>(s_server->port()));
    trickling.back()->Send("GET / HTTP/1.1\r\n");
  }
  RawTlsConnection health(s_server->port());
  ASSERT_TRUE(health.ok());
  health.Send(Get("/health"));
  EXPECT_EQ(StatusOf(health.Receive(seconds(30))), 200);
  TempFolder work("hostile-idle");
  ASSERT_TRUE(RenderTextPicture(work / "hello.png", {"Hello World"}));
  const CloudClient client(*s_server);
  const HttpsReply recognised = client.Recognize(client.Token(), ImageRequestBody(ReadFileBytes(work / "hello.png")));
  EXPECT_EQ(recognised.status, 200) << recognised.body;
  // Closed only now, so that the client's side holds all of them open through the health check and
  // the recognition.
  for (int fd : idle) close(fd);
}

}  // namespace
