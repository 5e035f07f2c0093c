// A server whose queue is full: the client tells "busy" apart, with the seconds to wait.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <string>

#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"
#include "tests/client/net/server_environment.h"
#include "tests/support/eventually.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

using namespace std::chrono_literals;

// One picture in work and none waiting; no deadline that any picture here could reach.
auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment(
    {"--engine", "tesseract", "--recognitions", "1", "--queue-length", "0",
     "--recognition-timeout", "600"}));

// Gives -1 when the reply is not a JSON object, so a failed poll never passes for a count of 1.
int PicturesInWork() {
  const std::wstring url = Utf8ToWide(ServerEnvironment::server->baseAddress()) +
                           L"/recognition-load";
  Json::Value load;
  Json::Reader().parse(WideToUtf8(HttpGetText(url).text), load);
  return load.isObject() ? load["in_work"].asInt() : -1;
}

}  // namespace

TEST(ServiceBusy, AFullQueueIsServiceBusyWithTheSecondsToWait) {
  const LocalCloudAccount& a = ServerEnvironment::server->cloudAccount();
  OcrSignIn(Utf8ToWide(a.userName), Utf8ToWide(a.password), Utf8ToWide(a.domainName),
            Utf8ToWide(a.region));
  TempFolder folder("client-net-busy");
  ASSERT_TRUE(RenderTextPicture(folder / "hello.png", {"Hello"}));
  {
    // Noise keeps Tesseract busy for a while.
    std::ofstream noise(folder / "noise.pbm", std::ios::binary);
    // A P4 row is padded to whole bytes: 1900 pixels take 238 bytes, so the loop below writes 238
    // * 1900 = 452200 bytes. The fixed seed gives the same noise on every run.
    noise << "P4\n1900 1900\n";
    std::mt19937 random(7);
    for (int i = 0; i < 238 * 1900; ++i) noise.put(static_cast<char>(random()));
  }
  // Runs on its own thread because the call returns only with the outcome, and the second picture
  // has to be sent meanwhile.
  auto holder = std::async(std::launch::async, [&] {
    return RecognizePictureFile(kFormatLines, (folder / "noise.pbm").wstring());
  });
  auto done = [&] { return holder.wait_for(0s) == std::future_status::ready; };
  // Also ends when the noise finished before a poll caught it in work; otherwise that case would
  // wait out the 120 s.
  ASSERT_TRUE(Eventually([&] { return done() || PicturesInWork() == 1; }, 120s));
  const std::wstring hello = (folder / "hello.png").wstring();
  const RecognitionOutcome busy = RecognizePictureFile(kFormatLines, hello);
  // Only a noise request still unfinished after the second answer shows that the one place was
  // taken; if it has ended, "hello" may rightly have been recognised.
  if (!done()) {
    EXPECT_EQ(busy.failure, FailureReason::kServiceBusy);
    EXPECT_GE(busy.retryAfter, 1s);
    EXPECT_TRUE(busy.text.empty());
  }
  // get() blocks until the noise is through, which frees the place for the next request.
  EXPECT_NE(holder.get().failure, FailureReason::kServiceBusy);
  const RecognitionOutcome later = RecognizePictureFile(kFormatLines, hello);
  EXPECT_EQ(later.failure, FailureReason::kNone);
  EXPECT_EQ(later.text, "Hello");
  EXPECT_EQ(later.retryAfter, 0s);
}
