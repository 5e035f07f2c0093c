/*
 * Answers a token request: parses the body, compares its four fields with the account, issues a
 * token, and replies with the token in a header and its details as JSON. A body of the wrong shape
 * gets 400 and wrong values get 401; a token is issued only after both checks.
 */
#include "services/identity/identity_routes.h"

#include <ctime>

#include "services/front/json_reply.h"
#include "services/identity/secrets.h"

namespace {

struct PasswordAuth {
  std::string userName;
  std::string password;
  std::string domainName;
  std::string projectName;
};

// The list may name other methods too; one "password" entry is enough, and entries that are not
// strings are skipped.
bool HasPasswordMethod(const Json::Value& root) {
  const Json::Value* methods = ValueAt(root, {"auth", "identity", "methods"});
  if (!methods || !methods->isArray()) return false;
  for (const Json::Value& method : *methods) {
    if (method.isString() && method.asString() == "password") return true;
  }
  return false;
}

bool ParsePasswordAuth(const std::string& body, PasswordAuth& auth) {
  Json::Value root;
  if (!ParseJsonObject(body, root)) return false;
  const Json::Value* user = StringAt(root, {"auth", "identity", "password", "user", "name"});
  const Json::Value* password =
      StringAt(root, {"auth", "identity", "password", "user", "password"});
  const Json::Value* domain =
      StringAt(root, {"auth", "identity", "password", "user", "domain", "name"});
  const Json::Value* project = StringAt(root, {"auth", "scope", "project", "name"});
  // One missing field rejects the whole request, and auth is left untouched unless every part was
  // found.
  if (!user || !password || !domain || !project || !HasPasswordMethod(root)) return false;
  auth = {user->asString(), password->asString(), domain->asString(), project->asString()};
  return true;
}

// Formats UTC in whole seconds, with the six fraction digits fixed at zero. The result has 27
// characters, which with the final zero fits the 32 of text.
std::string IsoTime(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return text;
}

void ReplyIdentityError(httplib::Response& res, int status, const char* title,
                        const char* message) {
  Json::Value body(Json::objectValue);
  body["error"]["code"] = status;
  body["error"]["title"] = title;
  body["error"]["message"] = message;
  ReplyJson(res, status, body);
}

void HandleTokenRequest(const CloudAccount& account, TokenStore& tokens,
                        const httplib::Request& req, httplib::Response& res) {
  PasswordAuth auth;
  if (!ParsePasswordAuth(req.body, auth)) {
    ReplyIdentityError(res, 400, "Bad Request", "The request body is not a password auth request.");
    return;
  }
  // Every field is compared, so the time does not tell which one was wrong.
  bool right = SecretsEqual(auth.userName, account.userName);
  // The &= evaluates the comparison even when right is already false; && would skip it and make
  // the time depend on the first wrong field.
  right &= SecretsEqual(auth.password, account.password);
  right &= SecretsEqual(auth.domainName, account.domainName);
  // The project must be named after the region: with region cn-north-4, a request scoped to
  // another project name gets 401.
  right &= SecretsEqual(auth.projectName, account.region);
  if (!right) {
    ReplyIdentityError(res, 401, "Unauthorized", "The username or password is wrong.");
    return;
  }
  IssuedToken issued = tokens.Issue();
  Json::Value body(Json::objectValue);
  Json::Value& token = body["token"];
  token["methods"].append("password");
  token["issued_at"] = IsoTime(issued.issuedAt);
  token["expires_at"] = IsoTime(issued.expiresAt);
  token["user"]["name"] = account.userName;
  token["user"]["domain"]["name"] = account.domainName;
  token["project"]["name"] = account.region;
  res.set_header("X-Subject-Token", issued.token);
  ReplyJson(res, 201, body);
}

}  // namespace

void RegisterIdentityRoutes(httplib::Server& server, const CloudAccount& account,
                            TokenStore& tokens) {
  // Requests may run on several threads at once: account is only read here, and TokenStore takes
  // its own lock.
  server.Post(kTokensPath, [&account, &tokens](const httplib::Request& req, httplib::Response& res) {
    HandleTokenRequest(account, tokens, req, res);
  });
}
