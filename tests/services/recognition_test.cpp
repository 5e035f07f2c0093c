// The general-text service: real recognition of rendered pictures, and its error answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <random>
#include <thread>

#include "tests/services/cloud_service.h"
#include "tests/support/text_picture.h"

namespace {

// Tests share one running server and one token for it, while the folder and the picture count are
// new for each test. A test that needs other options starts its own server and has to ask that one
// for a token, since a token is good only at the server that gave it.
class RecognitionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_token = new std::string(CloudClient(SharedServer()).Token()); }
  static void TearDownTestSuite() { delete s_token; }

  std::string PictureBody(const std::vector<std::string>& lines,
                          const TextPictureOptions& options = {}) {
    // The count keeps the pictures of one test apart, so a later one does not overwrite an earlier
    // file.
    std::filesystem::path path = m_folder / ("picture" + std::to_string(m_count++) + ".png");
    EXPECT_TRUE(RenderTextPicture(path, lines, options));
    return ImageRequestBody(ReadFileBytes(path));
  }
  HttpsReply Recognize(const std::string& body) {
    return CloudClient(*m_server).Recognize(*s_token, body);
  }

  static std::string* s_token;
  LocalServer* m_server = &SharedServer();
  TempFolder m_folder;
  int m_count = 0;
};
std::string* RecognitionTest::s_token = nullptr;

// Checks with EXPECT, so a loop over cases goes on after a failure; what names the case. Beyond
// the status, the body must be JSON with a non-empty code and message.
void ExpectError(const HttpsReply& reply, long status, const std::string& what) {
  EXPECT_EQ(reply.status, status) << what << ": " << reply.body;
  Json::Value body = ParseJson(reply.body);
  EXPECT_FALSE(body["error_code"].asString().empty()) << what;
  EXPECT_FALSE(body["error_msg"].asString().empty()) << what;
}

TEST_F(RecognitionTest, EnglishLinesComeBackTopToBottomWithBoxes) {
  HttpsReply reply = Recognize(PictureBody({"Hello World", "Quick brown fox", "Lazy dog 42"}));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply),
            (std::vector<std::string>{"Hello World", "Quick brown fox", "Lazy dog 42"}))
      << reply.body;
  Json::Value result = ParseJson(reply.body)["result"];
  EXPECT_EQ(result["direction"].asInt(), 0);
  EXPECT_EQ(result["words_block_count"].asInt(), 3);
  // Starts at -1 so that a first block at the very top, 0, passes.
  int lastTop = -1;
  for (const Json::Value& block : result["words_block_list"]) {
    const Json::Value& location = block["location"];
    ASSERT_EQ(location.size(), 4u);
    // A location is four [x, y] corners, clockwise from the top left, so [0][1] is the top and [2]
    // the bottom right corner.
    int top = location[0][1].asInt();
    EXPECT_GT(top, lastTop);
    EXPECT_GT(location[2][0].asInt(), location[0][0].asInt());  // right of left
    EXPECT_GT(location[2][1].asInt(), top);                     // bottom below top
    // Holds the bottom of this block, despite its name: the next block has to begin below it, so
    // overlapping blocks fail too.
    lastTop = location[2][1].asInt();
    EXPECT_GT(block["confidence"].asDouble(), 0.5);
    EXPECT_LE(block["confidence"].asDouble(), 1.0);
  }
}

TEST_F(RecognitionTest, ChineseLinesReadWithoutSpacesBetweenCharacters) {
  HttpsReply reply = Recognize(PictureBody({"你好世界", "中文识别测试"}));
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(WordsOf(reply), (std::vector<std::string>{"你好世界", "中文识别测试"}));
}

TEST_F(RecognitionTest, PictureWithoutTextGivesEmptyList) {
  // Without lines the picture gets its size from these minimums alone.
  TextPictureOptions blank;
  blank.minWidth = 300;
  blank.minHeight = 200;
  HttpsReply reply = Recognize(PictureBody({}, blank));
  ASSERT_EQ(reply.status, 200) << reply.body;
  Json::Value result = ParseJson(reply.body)["result"];
  EXPECT_EQ(result["words_block_count"].asInt(), 0);
  // A missing member would also have size 0 in JsonCpp, so the type is checked as well: clients
  // get an empty list, not null.
  EXPECT_TRUE(result["words_block_list"].isArray());
  EXPECT_EQ(result["words_block_list"].size(), 0u);
}

TEST_F(RecognitionTest, MissingOrBadTokensAre401) {
  std::string body = PictureBody({"Hello"});
  CloudClient client(*m_server);
  ExpectError(
      HttpsPost(client.OcrUrl(), body, {"Content-Type:application/json"}, m_server->caFile()), 401,
      "no token header");
  // The last token is the valid one with a character added, so a comparison of only its beginning
  // would let it through.
  for (const std::string& token :
       {std::string(), std::string("0123abcd"), std::string(64, 'a'), *s_token + "0"}) {
    ExpectError(client.Recognize(token, body), 401, "token " + token);
  }
}

TEST_F(RecognitionTest, MalformedBodiesAndUndecodablePicturesAre400) {
  Json::Value notBase64(Json::objectValue), notPicture(Json::objectValue),
      emptyImage(Json::objectValue), numberImage(Json::objectValue), badUrl(Json::objectValue);
  notBase64["image"] = "this is not base64!";
  // Valid Base64, so this one gets past the decoding of the text and fails as a picture, unlike
  // notBase64.
  notPicture["image"] = "SGVsbG8gV29ybGQsIG5vdCBhIHBpY3R1cmUu";  // "Hello World, not a picture."
  emptyImage["image"] = "";
  numberImage["image"] = 12;
  badUrl["url"] = "ftp://127.0.0.1/picture.png";
  ASSERT_TRUE(RenderTextPicture(m_folder / "whole.png", {"Hello"}));
  // 120 bytes cover the PNG signature (8) and header chunk (25): the file is recognised as a PNG
  // and breaks off later.
  std::string truncated = ImageRequestBody(ReadFileBytes(m_folder / "whole.png").substr(0, 120));
  const std::pair<std::string, std::string> cases[] = {
      {"empty body", ""},
      {"not json", "{\"image\": "},
      {"array", "[]"},
      {"no image or url", "{\"other\": 1}"},
      {"number image", numberImage.toStyledString()},
      {"not base64", notBase64.toStyledString()},
      {"empty image", emptyImage.toStyledString()},
      {"text, not a picture", notPicture.toStyledString()},
      {"truncated PNG", truncated},
      {"ftp url", badUrl.toStyledString()},
  };
  for (const auto& [what, body] : cases) ExpectError(Recognize(body), 400, what);
}

TEST_F(RecognitionTest, PicturesOver10MBAre413) {
  // One byte over 10 MB. As Base64 it grows by a third, to 13,981,016 characters, so it is over
  // the limit in either form.
  std::string big(10 * 1024 * 1024 + 1, 'x');
  ExpectError(Recognize(ImageRequestBody(big)), 413, "Base64 picture over 10 MB");
  // The limit is on the Base64 text: 11 MB of it is refused before it is decoded.
  std::string text = "{\"image\": \"" + std::string(11 * 1024 * 1024, 'A') + "\"}";
  ExpectError(Recognize(text), 413, "Base64 text over 10 MB");
  // This passes the limit on the whole body, not only the one on the picture, and must still be
  // answered with the same JSON error.
  std::string huge = "{\"image\": \"" + std::string(17 * 1024 * 1024, 'A') + "\"}";
  ExpectError(Recognize(huge), 413, "body over the request limit");
  // Still serving afterwards.
  EXPECT_EQ(WordsOf(Recognize(PictureBody({"Still here"}))),
            std::vector<std::string>{"Still here"});
}

TEST_F(RecognitionTest, UrlModeFetchesOverHttpAndOwnCaHttps) {
  // The picture servers below listen on loopback, which a server without this option refuses to
  // fetch from.
  LocalServer permissive({}, {"--allow-private-urls"});
  CloudClient client(permissive);
  const std::string token = client.Token();
  auto recognize = [&](const std::string& body) { return client.Recognize(token, body); };
  ASSERT_TRUE(RenderTextPicture(m_folder / "url.png", {"Fetched by url"}));
  std::string png = ReadFileBytes(m_folder / "url.png");
  std::string big(10 * 1024 * 1024 + 1, 'x');
  // The handlers keep references to png and big and run on the servers' threads, so both strings
  // must live until those threads have ended.
  auto serve = [&png, &big](httplib::Server& server) {
    server.Get("/url.png", [&png](const httplib::Request&, httplib::Response& res) {
      res.set_content(png, "image/png");
    });
    server.Get("/big.png", [&big](const httplib::Request&, httplib::Response& res) {
      res.set_content(big, "image/png");
    });
    // The target is a path without a host, so the fetch has to resolve it against the first
    // address.
    server.Get("/moved.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/url.png");
    });
  };
  httplib::Server plain;
  // The picture server presents the certificate and key of the server under test, so the https
  // fetch meets a certificate of that server's own CA.
  httplib::SSLServer secure((permissive.dataFolder() / "server.pem").c_str(),
                            (permissive.dataFolder() / "server.key").c_str());
  serve(plain);
  serve(secure);
  int plainPort = plain.bind_to_any_port("127.0.0.1");
  int securePort = secure.bind_to_any_port("127.0.0.1");
  // Both sockets listen already; connections wait until the loops accept them.
  std::jthread plainThread([&plain] { plain.listen_after_bind(); });
  std::jthread secureThread([&secure] { secure.listen_after_bind(); });

  auto urlBody = [](const std::string& url) {
    Json::Value body(Json::objectValue);
    body["url"] = url;
    return body.toStyledString();
  };
  std::string http = "http://127.0.0.1:" + std::to_string(plainPort);
  std::string https = "https://localhost:" + std::to_string(securePort);
  for (const std::string& url : {http + "/url.png", http + "/moved.png", https + "/url.png"}) {
    HttpsReply reply = recognize(urlBody(url));
    EXPECT_EQ(reply.status, 200) << url << ": " << reply.body;
    EXPECT_EQ(WordsOf(reply), std::vector<std::string>{"Fetched by url"}) << url;
  }
  ExpectError(recognize(urlBody(http + "/missing.png")), 400, "missing picture");
  ExpectError(recognize(urlBody(http + "/big.png")), 413, "picture over 10 MB");
  // A refused connection counts as a fault of the request, 400, like a missing picture.
  ExpectError(recognize(urlBody("http://127.0.0.1:1/url.png")), 400, "nothing listening");
  // listen_after_bind returns only after stop. Without these calls the jthreads, joined as the
  // test ends, would wait forever.
  plain.stop();
  secure.stop();
}

// Nothing is sent anywhere: the addresses are refused before a connection is opened.
TEST_F(RecognitionTest, UrlModeRefusesThisMachineAndPrivateNetworks) {
  for (const char* url :
       {"http://127.0.0.1:1/a.png", "https://localhost:1/a.png", "http://[::1]:1/a.png",
        "http://0x7f000001:1/a.png", "http://[::ffff:127.0.0.1]:1/a.png", "http://10.1.2.3/a.png",
        "http://172.16.0.1/a.png", "http://192.168.1.1/a.png", "http://169.254.169.254/a.png",
        "http://[fe80::1]/a.png", "http://[fd00::1]/a.png", "http://0.0.0.0:1/a.png"}) {
    Json::Value body(Json::objectValue);
    body["url"] = url;
    HttpsReply reply = Recognize(body.toStyledString());
    ExpectError(reply, 400, url);
    // A failed connection is a 400 too, so only the message shows that the address itself was
    // refused.
    EXPECT_NE(reply.body.find("this machine or network"), std::string::npos) << url << reply.body;
  }
}

// Files that declare more pixels than the limit are refused from their header; a GIF's frames
// all count, since its decoder reads every one of them.
TEST_F(RecognitionTest, PicturesDeclaringTooManyPixelsAre400) {
  // Builds a GIF whose header and frames declare the given size but carry almost no data, so the
  // file stays tiny whatever it declares.
  auto gif = [](int width, int height, int frames) {
    auto word = [](int value) {
      // GIF numbers are 16 bits, low byte first: 46000 is 0xB3B0 and becomes B0 B3. Values above
      // 65535 would lose their upper bits.
      return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
    };
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    std::string bytes = "GIF89a" + word(width) + word(height) + std::string("\x80\0\0", 3) +
                        std::string(6, '\0');  // two-colour global table
    for (int i = 0; i < frames; ++i) {
      bytes += "\x2c" + word(0) + word(0) + word(width) + word(height) + std::string(1, '\0');
      bytes += std::string("\x02\x02\x4c\x01\0", 5);  // a few pixels of data
    }
    return bytes + "\x3b";
  };
  // 46000 x 46000 is 2,116,000,000 pixels, just under the largest 32-bit int. The two smaller
  // frames count together, 50,000,000 pixels.
  const std::pair<std::string, std::string> cases[] = {
      {"GIF of 46000 x 46000", gif(46000, 46000, 1)},
      {"GIF of two 5000 x 5000 frames", gif(5000, 5000, 2)},
  };
  for (const auto& [what, picture] : cases) {
    HttpsReply reply = Recognize(ImageRequestBody(picture));
    ExpectError(reply, 400, what);
    // An undecodable picture is a 400 as well; the message shows that the pixel count was the
    // reason.
    EXPECT_NE(reply.body.find("too many pixels"), std::string::npos) << what << reply.body;
  }
}

// A recognition past its deadline is answered with an error, and a small picture sent meanwhile
// does not wait for the large ones.
TEST_F(RecognitionTest, SlowRecognitionsEndAtTheDeadlineWithoutStarvingSmallOnes) {
  // Tesseract runs an engine per core, and the last free one is kept for small pictures, as
  // PP-OCR keeps its last place for a picture.
  LocalServer impatient({}, {"--recognition-timeout", "3", "--engine", "tesseract"});
  std::string token = CloudClient(impatient).Token();
  constexpr int kSide = 3200;
  // P4 is the binary bitmap format, eight pixels a byte. The side is a multiple of 8, so rows need
  // no padding: 400 bytes a row, 1,280,000 in all, far below the 10 MB limit.
  std::string noise = "P4\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
  // The fixed seed gives the same noise in every run. Noise keeps the engine busy past the three
  // seconds, which the 503 at the end depends on.
  std::mt19937 random(7);
  for (int i = 0; i < kSide / 8 * kSide; ++i) noise += static_cast<char>(random());
  const std::string noiseBody = ImageRequestBody(noise);
  std::vector<std::future<HttpsReply>> large;
  for (int i = 0; i < 2; ++i) {
    large.push_back(std::async(std::launch::async,
                               [&] { return CloudClient(impatient).Recognize(token, noiseBody); }));
  }
  // Lets the large pictures arrive and start first; the small one is then sent while they are
  // still within their three seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  HttpsReply small = CloudClient(impatient).Recognize(token, PictureBody({"Hello World"}));
  EXPECT_EQ(small.status, 200) << small.body;
  EXPECT_EQ(WordsOf(small), std::vector<std::string>{"Hello World"});
  // get waits for each large request to end, so both answers are checked, not just the first.
  for (auto& reply : large) ExpectError(reply.get(), 503, "noise past the deadline");
}

TEST_F(RecognitionTest, EightConcurrentRecognitionsAllAnswerTheirOwnPicture) {
  const std::vector<std::string> texts = {"Alpha one",  "Bravo two",  "Charlie three",
                                          "Delta four", "Echo five",  "Foxtrot six",
                                          "Golf seven", "Hotel eight"};
  std::vector<std::string> bodies;
  // The pictures are all made before a thread starts, because PictureBody changes m_count without
  // a lock. The threads refer to the elements of bodies, so it must not grow after this.
  for (const std::string& text : texts) bodies.push_back(PictureBody({text}));
  std::vector<std::future<HttpsReply>> replies;
  for (const std::string& body : bodies) {
    replies.push_back(std::async(std::launch::async, [this, &body] { return Recognize(body); }));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Replies are taken in the order of the texts, not as they finish, so an answer that went to
    // the wrong request shows as a mismatch.
    HttpsReply reply = replies[i].get();
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(WordsOf(reply), std::vector<std::string>{texts[i]});
  }
}

TEST_F(RecognitionTest, ExpiredAndForeignTokensAre401) {
  // Tokens live one second here. The token is fetched before the picture is rendered, so rendering
  // and the first recognition's token check have to fit into that second.
  LocalServer shortLived({}, {"--token-ttl", "1"});
  CloudClient client(shortLived);
  std::string token = client.Token();
  ASSERT_FALSE(token.empty());
  std::string body = PictureBody({"Hello"});
  EXPECT_EQ(client.Recognize(token, body).status, 200);
  ExpectError(CloudClient(*m_server).Recognize(token, body), 401, "other server's token");
  // Longer than the whole lifetime, so the token is expired however quickly the steps above went.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ExpectError(client.Recognize(token, body), 401, "expired token");
  // The same body with a fresh token succeeds, so the refusal above was due to the token's age
  // alone.
  EXPECT_EQ(client.Recognize(client.Token(), body).status, 200);
}

}  // namespace
