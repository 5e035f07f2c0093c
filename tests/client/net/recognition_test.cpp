/*
 * Runs the OCR client against a real local server, from signing in to the recognised text. The
 * environment starts the server before the first test, and the suite then signs the global client
 * in once. Tests of good recognitions share that token, while tests that need other credentials or
 * none build their own client, so the shared one stays signed in.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <vector>

#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"
#include "tests/client/net/server_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

// Registered during static initialisation, ahead of the test run. googletest takes ownership of
// the environment and deletes it.
auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// Usable only while the environment is up, as the server pointer is null before SetUp() and after
// TearDown().
const LocalCloudAccount& Account() { return ServerEnvironment::server->cloudAccount(); }

std::string CapturedRun(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  // Both the client's output and its effects belong to run(); whatever it starts has to be
  // finished when it returns, or later lines miss the capture.
  run();
  std::fflush(stderr);
  return ::testing::internal::GetCapturedStderr();
}

class RecognitionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const LocalCloudAccount& a = Account();
    OcrSignIn(Utf8ToWide(a.userName), Utf8ToWide(a.password), Utf8ToWide(a.domainName),
              Utf8ToWide(a.region));
  }
  std::wstring Picture(const std::string& name, const std::vector<std::string>& lines) {
    auto path = folder_ / name;
    EXPECT_TRUE(RenderTextPicture(path, lines));
    return path.wstring();
  }
  TempFolder folder_{"client-net-recognition"};
};

}  // namespace

// The one line of output shows that the second call stopped at the held token; a new sign-in would
// have logged more.
TEST_F(RecognitionTest, TokenIsObtainedOnceAndReused) {
  std::string token = g_ocrClient.token();
  ASSERT_FALSE(token.empty());
  std::string output = CapturedRun([] { g_ocrClient.get_token(); });
  EXPECT_EQ(output, "m_token is not null.\n");
  EXPECT_EQ(g_ocrClient.token(), token);
}

TEST_F(RecognitionTest, WrongCredentialsLeaveNoToken) {
  HWOcrClientToken client;
  const LocalCloudAccount& a = Account();
  client.set_credentials(a.userName, a.password + "x", a.domainName, a.region);
  std::string output = CapturedRun([&] { client.get_token(); });
  // The log line tells only that the exchange with the server went through. That the credentials
  // were refused shows in the empty token.
  EXPECT_NE(output.find("get token success"), std::string::npos) << output;
  EXPECT_EQ(output.find(a.password), std::string::npos);
  EXPECT_EQ(client.token(), "");
}

// Setting the same four values again keeps the token, while a changed user name clears it at once,
// before any new request. Otherwise the next request would run under the former account.
TEST_F(RecognitionTest, OtherCredentialsDropTheHeldToken) {
  HWOcrClientToken client;
  const LocalCloudAccount& a = Account();
  client.set_credentials(a.userName, a.password, a.domainName, a.region);
  CapturedRun([&] { client.get_token(); });
  ASSERT_FALSE(client.token().empty());
  client.set_credentials(a.userName, a.password, a.domainName, a.region);
  EXPECT_FALSE(client.token().empty()) << "the same credentials keep it";
  client.set_credentials("someone-else", a.password, a.domainName, a.region);
  EXPECT_EQ(client.token(), "");
}

// The run has no space before the Chinese line, as that script is written without them. Both
// results are in the ANSI encoding, so the expected texts are converted as well.
TEST_F(RecognitionTest, EnglishAndChineseInBothLayouts) {
  std::wstring picture = Picture("mixed.png", {"Hello World", "文字识别"});
  std::string lines, run;
  CapturedRun([&] {
    lines = RecognizeImageFile(kFormatLines, picture);
    run = RecognizeImageFile(kFormatRun, picture);
  });
  EXPECT_EQ(lines, WideToAnsi(L"Hello World\r\n文字识别"));
  EXPECT_EQ(run, WideToAnsi(L"Hello World文字识别"));
}

TEST_F(RecognitionTest, ServiceErrorsGiveEmptyText) {
  auto garbage = folder_ / "garbage.jpg";
  std::FILE* f = std::fopen(garbage.c_str(), "wb");
  std::fputs("this is not a picture", f);
  std::fclose(f);
  std::string missing, damaged;
  CapturedRun([&] {
    missing = RecognizeImageFile(kFormatLines, (folder_ / "missing.jpg").wstring());
    damaged = RecognizeImageFile(kFormatLines, garbage.wstring());
  });
  EXPECT_EQ(missing, "");
  EXPECT_EQ(damaged, "");
  // A client that was never given credentials still returns a wrapper, and parsing that wrapper
  // must report the failure.
  HWOcrClientToken signedOut;
  std::string wrapper;
  CapturedRun([&] {
    wrapper = signedOut.request_ocr(Utf8ToAnsi(garbage.string()), kGeneralTextUri, Json::Value());
  });
  std::string out;
  EXPECT_FALSE(ParseOcrResponse(kFormatLines, wrapper, out));
}

TEST_F(RecognitionTest, EightConcurrentRecognitionsAllAnswer) {
  std::vector<std::wstring> pictures;
  std::vector<std::string> words = {"alpha", "bravo", "charlie", "delta",
                                    "echo",  "foxtrot", "golf", "hotel"};
  for (const std::string& w : words) pictures.push_back(Picture(w + ".png", {w}));
  std::vector<std::future<std::string>> answers;
  std::string output = CapturedRun([&] {
    for (const std::wstring& p : pictures)
      answers.push_back(std::async(std::launch::async, [p] { return RecognizeImageFile(0, p); }));
    // Waiting inside the capture keeps every thread's output within it.
    for (auto& a : answers) a.wait();
  });
  // answers[i] belongs to pictures[i] whatever order they finish in, so a mix-up between the
  // threads would show here.
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(answers[i].get(), words[i]);
}
