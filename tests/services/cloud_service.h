#pragma once
// What the cloud service tests share: one running server and requests shaped as the client's.
#include <json/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/services/https_client.h"
#include "tests/support/local_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/file_bytes.h"

// The token request body exactly as the client composes it (values JSON-escaped).
std::string TokenRequestBody(const std::string& user, const std::string& password,
                             const std::string& domain, const std::string& project);
// The recognition request body as the client sends a picture file: styled JSON, Base64 with
// CR LF after every 76 characters.
std::string ImageRequestBody(const std::string& pictureBytes);
Json::Value ParseJson(const std::string& text);

// One server for the tests that need no start of their own, started before the first test.
LocalServer& SharedServer();

// Token and recognition requests against one server.
class CloudClient {
 public:
  explicit CloudClient(const LocalServer& server) : m_server(server) {}
  std::string IdentityUrl() const;
  std::string OcrUrl() const;
  HttpsReply RequestToken(const std::string& password) const;
  // A valid token, or empty.
  std::string Token() const;
  HttpsReply Recognize(const std::string& token, const std::string& body) const;

 private:
  const LocalServer& m_server;
};

// The words of a 200 answer, top to bottom.
std::vector<std::string> WordsOf(const HttpsReply& reply);
