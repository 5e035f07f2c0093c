/*
 * Answers account requests over HTTP. The JSON handlers read their fields, check them with
 * account_input.h and pass them to AccountStore through ReplyLimited, which looks for a block
 * before the attempt and records the outcome after it. Automatic sign-in takes its values from the
 * URL instead and goes to the store without those limits. Either way ReplySignIn turns the
 * SignInResult into a status and a JSON body. Open must come before Register, because the handlers
 * work on the store that Open creates.
 */
#include "services/account/account_service.h"

#include <optional>
#include <string_view>
#include <vector>

#include "services/account/account_input.h"
#include "services/account/avatar_png.h"
#include "services/account/demo_account.h"
#include "services/front/api_reply.h"
#include "services/store/open_database.h"

namespace {

// Matches anything after the prefix; ParseAutoLoginTarget checks the exact shape afterwards.
constexpr char kAutoLoginRoute[] = "/api/v3/user/autologin/pro/ocr/ver/.*";
// The captured id becomes the seed of the picture. Upper-case digits or another length do not
// match.
constexpr char kAvatarRoute[] = R"(/avatar/([0-9a-f]{32})\.png)";

// The fields of a sign-in page's JSON body, or nothing when the body is not such an object.
std::optional<Json::Value> JsonBody(const httplib::Request& req) {
  const std::string type = req.get_header_value("Content-Type");
  Json::Value body;
  // Only the start of the header is compared, so "application/json; charset=utf-8" passes too. A
  // request without the header yields an empty type and is refused.
  if (type.rfind("application/json", 0) != 0 || !ParseJsonObject(req.body, body)) {
    return std::nullopt;
  }
  return body;
}

std::string Field(const Json::Value& body, const char* name) {
  // A null result becomes an empty string, which the mobile, password and id checks then refuse,
  // so handlers need no separate test for a missing field.
  const Json::Value* value = StringAt(body, {name});
  return value ? value->asString() : std::string();
}

// The client percent-encodes both values, so they are taken from the undecoded request target.
// Split by hand: a regular expression here needs stack in proportion to the target's length.
bool ParseAutoLoginTarget(const std::string& target, std::string& userid, std::string& token) {
  // "*" stands for a value.
  static constexpr std::string_view kShape[] = {"",    "api",    "v3",  "user",  "autologin",
                                                "pro", "ocr",    "ver", "*",     "channel",
                                                "*",   "userid", "*",   "token", "*"};
  std::string_view path(target);
  // Without a "?" find returns npos and substr keeps the whole target.
  path = path.substr(0, path.find('?'));
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    // On the last segment slash is npos; the count is then larger than what is left and substr
    // stops at the end.
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // "/api/v3/user/autologin/pro/ocr/ver/1/channel/web/userid/ab/token/cd" splits into 15 segments,
  // the first one empty because of the leading slash. The userid "ab" is segment 12 and the token
  // "cd" segment 14. This test also keeps both indexes below in range.
  if (segments.size() != std::size(kShape)) return false;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (kShape[i] != "*" && segments[i] != kShape[i]) return false;
  }
  // Decoded only after the split, so an encoded "%2F" inside a value does not add a segment. The
  // false argument leaves "+" as it is instead of making it a space. An empty value gets through
  // here and is refused by RenewSession.
  userid = httplib::detail::decode_url(std::string(segments[12]), false);
  token = httplib::detail::decode_url(std::string(segments[14]), false);
  return true;
}

}  // namespace

std::unique_ptr<AccountService> AccountService::Open(const ServerContext& context,
                                                     const CloudAccount& cloud,
                                                     const SignInLimitRule& limits) {
  auto store = std::make_unique<AccountStore>(OpenDatabase(
      context.databaseUrl, context.dataFolder / kAccountsFile, "the account database"));
  EnsureDemoAccount(*store, context.dataFolder);
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<AccountService>(
      new AccountService(context, cloud, limits, std::move(store)));
}

// The base address, cloud account and limits are copied, so the arguments need not outlive this
// object.
AccountService::AccountService(const ServerContext& context, const CloudAccount& cloud,
                               const SignInLimitRule& limits, std::unique_ptr<AccountStore> store)
    : m_baseAddress(context.baseAddress), m_cloud(cloud), m_store(std::move(store)), m_limits(limits) {}

void AccountService::Register(httplib::Server& server) {
  // Turns a member function into a handler. The lambda keeps the raw this pointer, hence the
  // lifetime rule in the header.
  auto bind = [this](void (AccountService::*method)(const httplib::Request&, httplib::Response&)) {
    return [this, method](const httplib::Request& req, httplib::Response& res) {
      (this->*method)(req, res);
    };
  };
  server.Get(kAutoLoginRoute, Guarded("auto sign-in", bind(&AccountService::AutoLogin)));
  server.Post("/api/v3/user/mobilelogin",
              Guarded("mobile sign-in", bind(&AccountService::MobileLogin)));
  server.Post("/api/v3/user/register",
              Guarded("registration", bind(&AccountService::RegisterAccount)));
  server.Post("/api/v3/user/thirdlogin",
              Guarded("QQ/WeChat sign-in", bind(&AccountService::ThirdLogin)));
  server.Post("/api/v3/user/bindphone", Guarded("binding", bind(&AccountService::BindPhone)));
  server.Get(kAvatarRoute,
             Guarded("avatar", [](const httplib::Request& req, httplib::Response& res) {
               // The account is not looked up: every id of the right form gets a picture, whether
               // it is registered or not.
               res.set_content(AvatarPng(req.matches[1].str()), "image/png");
             }));
}

void AccountService::ReplySignIn(httplib::Response& res, const SignInResult& result) const {
  switch (result.error) {
    case AccountError::kNone: {
      Json::Value profile(Json::objectValue);
      profile["sp"] = "1.0";
      profile["userid"] = result.profile.userid;
      profile["nickname"] = result.profile.nickname;
      profile["mobile"] = result.profile.mobile;
      // The address has the form that kAvatarRoute matches, so the two must change together.
      profile["avatar"] = m_baseAddress + "/avatar/" + result.profile.userid + ".png";
      profile["hwusername"] = m_cloud.userName;
      profile["hwpassword"] = m_cloud.password;
      profile["hwdomainname"] = m_cloud.domainName;
      profile["hwregion"] = m_cloud.region;
      profile["token"] = result.token;
      ReplyAccepted(res, profile);
      return;
    }
    case AccountError::kWrongCredentials:
      ReplyRejected(res, 401, "账号或密码错误");
      return;
    case AccountError::kMobileTaken:
      ReplyRejected(res, 409, "该手机号已注册，请直接登录");
      return;
    case AccountError::kBindExpired:
      ReplyRejected(res, 410, "绑定已失效，请重新登录");
      return;
    // Not a plain rejection: the page needs the userid to send it back to BindPhone, so the body
    // is built here.
    case AccountError::kNeedsBinding: {
      Json::Value body(Json::objectValue);
      body["code"] = "428";
      body["msg"] = "请绑定手机号";
      body["userid"] = result.profile.userid;
      ReplyJson(res, 428, body);
      return;
    }
    case AccountError::kConflict:
      ReplyRejected(res, 409, "操作冲突，请重试");
      return;
  }
}

void AccountService::ReplyLimited(httplib::Response& res, const std::vector<std::string>& keys,
                                  const std::function<SignInResult()>& attempt, bool countEvery) {
  // While a key is blocked the attempt does not run at all, so even the right password is refused
  // until the wait, in seconds, is over.
  if (const std::int64_t wait = m_store->BlockedFor(keys); wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    ReplyRejected(res, 429, "尝试次数过多，请稍后再试");
    return;
  }
  const SignInResult result = attempt();
  // With countEvery a success counts as well and nothing is cleared, which limits how many
  // accounts one address can register. Otherwise results such as kNeedsBinding or kBindExpired
  // leave the counts alone. Only the first key is cleared, so signing in to one account does not
  // wipe the failures its address collected on others.
  if (countEvery || result.error == AccountError::kWrongCredentials)
    for (const std::string& key : keys) m_store->CountFailure(key, m_limits);
  else if (result.error == AccountError::kNone)
    m_store->ClearFailures(keys.front());
  ReplySignIn(res, result);
}

void AccountService::AutoLogin(const httplib::Request& req, httplib::Response& res) {
  std::string userid;
  std::string token;
  if (!ParseAutoLoginTarget(req.target, userid, token)) {
    ReplyRejected(res, 400, "请求地址有误");
    return;
  }
  SignInResult result = m_store->RenewSession(userid, token);
  // Every failure gets the same answer, so the reply does not tell an unknown account from a wrong
  // token.
  if (result.error != AccountError::kNone) {
    ReplyRejected(res, 401, "登录已失效，请重新登录");
    return;
  }
  ReplySignIn(res, result);
}

void AccountService::MobileLogin(const httplib::Request& req, httplib::Response& res) {
  std::optional<Json::Value> body = JsonBody(req);
  if (!body) {
    ReplyRejected(res, 400, "请求格式有误");
    return;
  }
  std::string mobile = Field(*body, "mobile");
  std::string password = Field(*body, "password");
  // Input that cannot belong to an account is answered like a wrong password, but it reaches
  // neither the store nor the failure counts.
  if (!IsValidMobile(mobile) || !IsValidPassword(password)) {
    ReplyRejected(res, 401, "账号或密码错误");
    return;
  }
  // The account key comes first because ReplyLimited clears the first key on success. The lambda
  // may capture locals by reference, since it runs before ReplyLimited returns.
  ReplyLimited(res, {"mobile:" + mobile, "address:" + req.remote_addr},
               [&] { return m_store->SignIn(mobile, password); });
}

void AccountService::RegisterAccount(const httplib::Request& req, httplib::Response& res) {
  std::optional<Json::Value> body = JsonBody(req);
  if (!body) {
    ReplyRejected(res, 400, "请求格式有误");
    return;
  }
  std::string mobile = Field(*body, "mobile");
  std::string password = Field(*body, "password");
  std::optional<std::string> nickname = CleanNickname(Field(*body, "nickname"));
  if (!IsValidMobile(mobile)) {
    ReplyRejected(res, 400, "请输入正确的11位手机号");
  } else if (!IsValidPassword(password)) {
    ReplyRejected(res, 400, "密码为6到64个字符");
  } else if (!nickname) {
    ReplyRejected(res, 400, "昵称最多20个字符");
  } else {
    // Keyed by address alone, as a new number has no history; the prefix keeps this count apart
    // from the "address:" one used for sign-ins.
    ReplyLimited(res, {"registration:" + req.remote_addr},
                 [&] { return m_store->Register(mobile, password, *nickname); }, true);
  }
}

void AccountService::ThirdLogin(const httplib::Request& req, httplib::Response& res) {
  std::optional<Json::Value> body = JsonBody(req);
  if (!body) {
    ReplyRejected(res, 400, "请求格式有误");
    return;
  }
  std::string provider = Field(*body, "provider");
  std::string openid = Field(*body, "openid");
  std::string password = Field(*body, "password");
  if (!IsValidThirdId(provider, openid)) {
    ReplyRejected(res, 400, provider == "qq" ? "请输入正确的QQ号" : "请输入正确的微信号");
    return;
  }
  if (!IsValidPassword(password)) {
    ReplyRejected(res, 400, "密码为6到64个字符");
    return;
  }
  // A valid id has at least 5 characters, all ASCII, so taking the last 4 neither underflows nor
  // cuts a character: QQ number 12345678 gives "QQ用户5678". This must stay after the IsValidThirdId
  // check.
  std::string nickname =
      (provider == "qq" ? "QQ用户" : "微信用户") + openid.substr(openid.size() - 4);
  ReplyLimited(res, {provider + ":" + openid, "address:" + req.remote_addr},
               [&] { return m_store->ThirdSignIn(provider, openid, password, nickname); });
}

void AccountService::BindPhone(const httplib::Request& req, httplib::Response& res) {
  std::optional<Json::Value> body = JsonBody(req);
  if (!body) {
    ReplyRejected(res, 400, "请求格式有误");
    return;
  }
  std::string userid = Field(*body, "userid");
  std::string mobile = Field(*body, "mobile");
  std::string password = Field(*body, "password");
  // A malformed id gets the same 410 as a well-formed one that no longer waits for a number.
  if (!IsValidUserid(userid)) {
    ReplyRejected(res, 410, "绑定已失效，请重新登录");
  } else if (!IsValidMobile(mobile)) {
    ReplyRejected(res, 400, "请输入正确的11位手机号");
  } else if (!IsValidPassword(password)) {
    ReplyRejected(res, 400, "密码为6到64个字符");
  } else {
    // The same keys as in MobileLogin: binding to a registered number checks that account's
    // password, so wrong guesses on both routes add up in one count.
    ReplyLimited(res, {"mobile:" + mobile, "address:" + req.remote_addr},
                 [&] { return m_store->BindPhone(userid, mobile, password); });
  }
}
