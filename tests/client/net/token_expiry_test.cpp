/*
 * Lets a token run out on a server that issues short-lived ones, then recognises a picture without
 * signing in again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"
#include "tests/client/net/server_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_picture.h"

namespace {

auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new ServerEnvironment({"--token-ttl", "1"}));

}  // namespace

TEST(TokenExpiry, ExpiredTokenIsRenewedOnceAndTheRequestRepeated) {
  const LocalCloudAccount& a = ServerEnvironment::server->cloudAccount();
  TempFolder folder("client-net-expiry");
  ASSERT_TRUE(RenderTextPicture(folder / "hello.png", {"Hello"}));
  ::testing::internal::CaptureStdout();
  OcrSignIn(Utf8ToWide(a.userName), Utf8ToWide(a.password), Utf8ToWide(a.domainName),
            Utf8ToWide(a.region));
  std::string first = g_ocrClient.token();
  // Outlasts the lifetime the server was started with, so the client still holds a token but the
  // server no longer accepts it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  std::string text = RecognizeImageFile(kFormatLines, (folder / "hello.png").wstring());
  std::fflush(stdout);
  std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, "Hello") << output;
  EXPECT_FALSE(g_ocrClient.token().empty());
  // A different token proves the renewal; the text alone could also come from a token that was
  // still valid.
  EXPECT_NE(g_ocrClient.token(), first);
}
