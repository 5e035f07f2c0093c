// The identity service: password tokens for the server's one cloud account.
#include <gtest/gtest.h>

#include "tests/services/cloud_service.h"

namespace {

class IdentityTest : public testing::Test {
 protected:
  // A pointer to the server that SharedServer() hands out; the fixture neither starts nor deletes
  // it.
  LocalServer* m_server = &SharedServer();
};

TEST_F(IdentityTest, RightCredentialsGiveFreshRandomTokens) {
  CloudClient client(*m_server);
  HttpsReply first = client.RequestToken(m_server->cloudAccount().password);
  HttpsReply second = client.RequestToken(m_server->cloudAccount().password);
  ASSERT_TRUE(first.completed);
  EXPECT_EQ(first.status, 201);
  EXPECT_GE(first.subjectToken.size(), 64u);
  // Two requests with the same password must not be given the same token, so a fixed or cached one
  // fails here.
  EXPECT_NE(first.subjectToken, second.subjectToken);
  Json::Value body = ParseJson(first.body);
  EXPECT_EQ(body["token"]["project"]["name"].asString(), m_server->cloudAccount().region);
  EXPECT_TRUE(body["token"]["expires_at"].isString());
}

TEST_F(IdentityTest, WrongCredentialsAre401WithoutToken) {
  const LocalCloudAccount& a = m_server->cloudAccount();
  // Each case but the last changes one value of the right credentials. The last has a quote in the
  // user name: it expects 401 and not 400, so the name must reach the server as well-formed JSON.
  struct Case {
    const char* what;
    std::string user, password, domain, project;
  } cases[] = {
      {"password", a.userName, a.password + "x", a.domainName, a.region},
      {"empty password", a.userName, "", a.domainName, a.region},
      {"user", a.userName + "x", a.password, a.domainName, a.region},
      {"domain", a.userName, a.password, "other", a.region},
      {"project", a.userName, a.password, a.domainName, "cn-south-1"},
      {"quote in user", "a\"b", a.password, a.domainName, a.region},
  };
  CloudClient client(*m_server);
  for (const Case& c : cases) {
    // The request is built here because RequestToken takes only a password, while these cases vary
    // the other three values too.
    HttpsReply reply =
        HttpsPost(client.IdentityUrl(), TokenRequestBody(c.user, c.password, c.domain, c.project),
                  {"Content-Type:application/json"}, m_server->caFile());
    EXPECT_EQ(reply.status, 401) << c.what;
    EXPECT_TRUE(reply.subjectToken.empty()) << c.what;
    EXPECT_TRUE(ParseJson(reply.body)["error"].isObject()) << c.what;
  }
}

TEST_F(IdentityTest, MalformedBodiesAre400) {
  const LocalCloudAccount& a = m_server->cloudAccount();
  // Some are not JSON, others are JSON of the wrong shape, such as an array or a number as name.
  // The last nests 200 arrays: it is balanced, but deep enough to try the parser.
  const std::string bodies[] = {
      "",
      "not json",
      "[1, 2]",
      R"({"auth": {"identity": {"methods": ["password"]}}})",
      R"({"auth": {"identity": {"password": {"user": {"name": 5}}}}})",
      // right values, but no password method
      R"({"auth": {"identity": {"password": {"user": {"domain": {"name": ")" + a.domainName +
          R"("},"name": ")" + a.userName + R"(","password": ")" + a.password +
          R"("}},"methods": []},"scope": {"project": {"name": ")" + a.region + R"("}}}})",
      std::string(200, '[') + std::string(200, ']'),
  };
  CloudClient client(*m_server);
  for (const std::string& body : bodies) {
    HttpsReply reply = HttpsPost(client.IdentityUrl(), body, {"Content-Type:application/json"},
                                 m_server->caFile());
    // 400 keeps a body that cannot be understood apart from the 401 for credentials that are
    // merely wrong.
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_TRUE(reply.subjectToken.empty()) << body;
  }
}

}  // namespace
