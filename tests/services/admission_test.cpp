// Admission to recognition on a real server with small bounds: a picture is recognised, waits
// in the queue, or is answered "busy" at once; none times out waiting, and pictures declaring
// more pixels than the queue may hold are refused from their header.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "tests/services/cloud_service.h"
#include "tests/support/eventually.h"
#include "tests/support/text_picture.h"

namespace {

using namespace std::chrono_literals;

// Noise that keeps Tesseract busy for a while (a few seconds), under 4 megapixels.
std::string NoiseBody() {
  constexpr int kSide = 1900;
  std::string noise = "P4\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n";
  std::mt19937 random(7);
  for (int i = 0; i < (kSide + 7) / 8 * kSide; ++i) noise += static_cast<char>(random());
  return ImageRequestBody(noise);
}

// A GIF declaring width x height with a few pixels of data.
std::string GifBody(int width, int height) {
  auto word = [](int value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
  };
  std::string bytes = "GIF89a" + word(width) + word(height) + std::string("\x80\0\0", 3) +
                      std::string(6, '\0') + "\x2c" + word(0) + word(0) + word(width) +
                      word(height) + std::string(1, '\0') + std::string("\x02\x02\x4c\x01\0", 5);
  return ImageRequestBody(bytes + "\x3b");
}

bool Ready(const std::future<HttpsReply>& reply) {
  return reply.wait_for(0s) == std::future_status::ready;
}

void ExpectBusy(const HttpsReply& reply, const std::string& what) {
  EXPECT_EQ(reply.status, 503) << what << ": " << reply.body;
  EXPECT_EQ(ParseJson(reply.body)["error_code"].asString(), "AIS.0107") << what;
  EXPECT_GE(reply.retryAfter, 1) << what;
}

class AdmissionTest : public testing::Test {
 protected:
  // Deadlines far beyond any picture here: nothing may end by time.
  explicit AdmissionTest(std::vector<std::string> bounds)
      : m_server({}, WithEngine(std::move(bounds))) {
    m_token = CloudClient(m_server).Token();
  }
  static std::vector<std::string> WithEngine(std::vector<std::string> args) {
    args.insert(args.end(), {"--engine", "tesseract", "--recognition-timeout", "600"});
    return args;
  }
  std::future<HttpsReply> Send(std::string body) {
    return std::async(std::launch::async, [this, body = std::move(body)] {
      return CloudClient(m_server).Recognize(m_token, body);
    });
  }
  Json::Value Load() {
    const std::string url = m_server.baseAddress() + "/recognition-load";
    return ParseJson(HttpsGet(url, m_server.caFile()).body);
  }
  // Waits until the queue shows the figures (or the picture holding it is done).
  bool Shows(int inWork, int waiting, const std::future<HttpsReply>& holder) {
    return Eventually(
        [&] {
          Json::Value load = Load();
          return Ready(holder) ||
                 (load["in_work"].asInt() == inWork && load["waiting"].asInt() == waiting);
        },
        120s);
  }
  std::string TextBody(const std::string& text) {
    std::filesystem::path path = m_folder / (std::to_string(m_count++) + ".png");
    EXPECT_TRUE(RenderTextPicture(path, {text}));
    return ImageRequestBody(ReadFileBytes(path));
  }

  LocalServer m_server;
  std::string m_token;
  TempFolder m_folder;
  int m_count = 0;
};

class SmallQueueTest : public AdmissionTest {
 protected:
  SmallQueueTest() : AdmissionTest({"--recognitions", "1", "--queue-length", "2"}) {}
};

TEST_F(SmallQueueTest, MorePicturesThanTheQueueHoldsAreRecognisedOrAnsweredBusy) {
  Json::Value limits = Load()["limits"];
  EXPECT_EQ(limits["in_work"].asInt(), 1);
  EXPECT_EQ(limits["waiting"].asInt(), 2);

  std::future<HttpsReply> holder = Send(NoiseBody());
  ASSERT_TRUE(Shows(1, 0, holder));
  const std::vector<std::string> queued = {"Alpha one", "Bravo two"};
  std::vector<std::future<HttpsReply>> queuedReplies;
  for (const std::string& text : queued) {
    queuedReplies.push_back(Send(TextBody(text)));
    ASSERT_TRUE(Shows(1, static_cast<int>(queuedReplies.size()), holder));
  }
  // The queue is full while the noise is in work: these are answered without waiting for it.
  const std::vector<std::string> more = {"Charlie three", "Delta four", "Echo five",
                                         "Foxtrot six",   "Golf seven", "Hotel eight"};
  std::vector<std::future<HttpsReply>> moreReplies;
  for (const std::string& text : more) moreReplies.push_back(Send(TextBody(text)));
  for (std::size_t i = 0; i < more.size(); ++i) {
    HttpsReply reply = moreReplies[i].get();
    // With the noise still in work after this answer, the queue was full all along.
    if (reply.status == 200 && Ready(holder)) {
      EXPECT_EQ(WordsOf(reply), std::vector<std::string>{more[i]});
    } else {
      ExpectBusy(reply, more[i]);
    }
  }
  for (std::size_t i = 0; i < queued.size(); ++i) {
    HttpsReply reply = queuedReplies[i].get();
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(WordsOf(reply), std::vector<std::string>{queued[i]});
  }
  EXPECT_EQ(holder.get().status, 200) << "the noise, however long it took";
  Json::Value load = Load();
  EXPECT_EQ(load["in_work"].asInt(), 0);
  EXPECT_EQ(load["waiting"].asInt(), 0);
  EXPECT_EQ(load["pixels"].asInt64(), 0);
}

class PixelBudgetTest : public AdmissionTest {
 protected:
  PixelBudgetTest()
      : AdmissionTest({"--recognitions", "1", "--queue-length", "4", "--queue-megapixels", "4"}) {}
};

// Tiny files declaring big pictures: refused from their header, never decoded.
TEST_F(PixelBudgetTest, PicturesBeyondThePixelBudgetAreRefusedBeforeDecoding) {
  HttpsReply huge = CloudClient(m_server).Recognize(m_token, GifBody(6000, 6000));
  EXPECT_EQ(huge.status, 400) << huge.body;
  EXPECT_NE(huge.body.find("too many pixels for this server"), std::string::npos) << huge.body;

  std::future<HttpsReply> holder = Send(NoiseBody());
  ASSERT_TRUE(Shows(1, 0, holder));
  // 3.6 megapixels in work and 1 more would pass the budget: busy, with room for four waiting.
  HttpsReply beside = CloudClient(m_server).Recognize(m_token, GifBody(1000, 1000));
  if (!Ready(holder)) ExpectBusy(beside, "a megapixel beside the noise");
  EXPECT_EQ(holder.get().status, 200);
  HttpsReply alone = CloudClient(m_server).Recognize(m_token, GifBody(1000, 1000));
  EXPECT_TRUE(alone.status == 200 || alone.body.find("cannot be decoded") != std::string::npos)
      << "admitted alone: " << alone.body;
}

}  // namespace
