// Passwords cannot be guessed: failed sign-ins wait once past the limit, and so do registrations
// from one address; the right password works again after the wait.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/services/cloud_service.h"
#include "tests/services/raw_tls.h"
#include "tests/support/eventually.h"

namespace {

using std::chrono::seconds;

struct Answer {
  int status = 0;
  std::string retryAfter;  // empty when not sent
};

Answer PostJson(const LocalServer& server, const std::string& path, const Json::Value& value) {
  const std::string body = Json::writeString(Json::StreamWriterBuilder(), value);
  RawTlsConnection connection(server.port());
  connection.Send("POST " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                  "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\n\r\n" + body);
  const std::string reply = connection.Receive(seconds(60));
  Answer answer{StatusOf(reply), {}};
  const std::size_t at = reply.find("\r\nRetry-After: ");
  if (at != std::string::npos && at < reply.find("\r\n\r\n"))
    answer.retryAfter = reply.substr(at + 15, reply.find("\r\n", at + 2) - at - 15);
  return answer;
}

Json::Value Credentials(const std::string& mobile, const std::string& password) {
  Json::Value body(Json::objectValue);
  body["mobile"] = mobile;
  body["password"] = password;
  return body;
}

// Two failures in a window of 20 seconds: the hashing of two passwords takes far less even on a
// slow machine, and the wait stays short.
const std::vector<std::string> kQuickLimits = {"--sign-in-limit", "2", "--sign-in-window", "20"};

TEST(SignInLimits, SixtyWrongPasswordsWaitAndTheRightOneWorksAfterTheWait) {
  LocalServer server({}, kQuickLimits);
  const Json::Value demo = ParseJson(ReadFileBytes(server.dataFolder() / "demo-account.json"));
  const std::string mobile = demo["mobile"].asString();
  std::vector<Answer> answers;
  for (int i = 0; i < 60; ++i)
    answers.push_back(PostJson(server, "/api/v3/user/mobilelogin", Credentials(mobile, "wrong-" + std::to_string(i))));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(answers[i].status, 401) << i;
  EXPECT_EQ(answers[2].status, 429);
  EXPECT_FALSE(answers[2].retryAfter.empty());
  for (const Answer& answer : answers) EXPECT_TRUE(answer.status == 401 || answer.status == 429) << answer.status;
  // While blocked, even the right password is not checked.
  const Json::Value right = Credentials(mobile, demo["password"].asString());
  const Answer blocked = PostJson(server, "/api/v3/user/mobilelogin", right);
  EXPECT_EQ(blocked.status, 429);
  EXPECT_FALSE(blocked.retryAfter.empty());
  // A block lasts a window, the next twice that, ...: generous room over a few.
  EXPECT_TRUE(Eventually([&] { return PostJson(server, "/api/v3/user/mobilelogin", right).status == 200; },
                         std::chrono::minutes(5)));
}

TEST(SignInLimits, RegistrationsFromOneAddressWait) {
  LocalServer server({}, kQuickLimits);
  std::vector<int> statuses;
  for (int i = 0; i < 7; ++i) {
    Json::Value body = Credentials("1390000000" + std::to_string(i), "a-good-password");
    body["nickname"] = "n";
    statuses.push_back(PostJson(server, "/api/v3/user/register", body).status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429, 429, 429, 429, 429}));
}

}  // namespace
