// The account service on a real SQLite file: automatic sign-in with renewed tokens, mobile
// registration and sign-in, QQ/WeChat identities with binding, what is stored, avatars.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "tests/services/world/world_server.h"

namespace {

constexpr char kAutoLogin[] = "/api/v3/user/autologin/pro/ocr/ver/1.0.3.2/channel/10001";

struct DemoAccount {
  std::string mobile, password, userid, token;
};

// Reads the account that the server wrote into its data folder at start. The token is the first
// one valid for automatic sign-in, and a successful sign-in uses it up.
DemoAccount ReadDemo(const WorldServer& world) {
  Json::Value file = ParseObject(ReadFileBytes(world.data() / "demo-account.json"));
  return {file["mobile"].asString(), file["password"].asString(), file["userid"].asString(),
          file["token"].asString()};
}

// User id and token travel as path segments. Encoding them keeps a "/" inside a token from
// splitting the path, so the server sees the token whole. A success spends the token passed in;
// the next call needs the one from the reply.
Json::Value AutoLogin(const WorldServer& world, const std::string& userid,
                      const std::string& token) {
  return ParseObject(world
                         .Get(std::string(kAutoLogin) + "/userid/" + PercentEncodeAll(userid) +
                              "/token/" + PercentEncodeAll(token))
                         .body);
}

Json::Value Post(const WorldServer& world, const std::string& path, const Json::Value& body) {
  return ParseObject(world.PostJson(path, body).body);
}

Json::Value Credentials(const std::string& mobile, const std::string& password) {
  Json::Value body(Json::objectValue);
  body["mobile"] = mobile;
  body["password"] = password;
  return body;
}

// A profile as the client reads it: every field a string, "sp" 1.0, the cloud account's
// credentials, a fresh token.
void ExpectProfile(const WorldServer& world, const Json::Value& reply, const std::string& userid,
                   const std::string& mobile) {
  // An ASSERT here leaves this helper but not the calling test, which goes on with its next step.
  ASSERT_TRUE(reply["code"].isString()) << reply.toStyledString();
  ASSERT_EQ(reply["code"].asString(), "200") << reply.toStyledString();
  const Json::Value& data = reply["data"];
  for (const char* key : {"sp", "userid", "nickname", "mobile", "avatar", "hwusername",
                          "hwpassword", "hwdomainname", "hwregion", "token"}) {
    EXPECT_TRUE(data[key].isString()) << key;
  }
  EXPECT_EQ(data["sp"].asString(), "1.0");
  // Callers pass an empty userid right after a registration, when the id is not yet known to them;
  // the other fields are still checked.
  if (!userid.empty()) {
    EXPECT_EQ(data["userid"].asString(), userid);
  }
  EXPECT_EQ(data["mobile"].asString(), mobile);
  // Built from the id in the reply itself, so it is checked even when the caller gave no userid.
  EXPECT_EQ(data["avatar"].asString(),
            world.base() + "/avatar/" + data["userid"].asString() + ".png");
  EXPECT_EQ(data["hwusername"].asString(), world.cloud().userName);
  EXPECT_EQ(data["hwpassword"].asString(), world.cloud().password);
  EXPECT_EQ(data["hwdomainname"].asString(), world.cloud().domainName);
  EXPECT_EQ(data["hwregion"].asString(), world.cloud().region);
  EXPECT_EQ(data["token"].asString().size(), 64u);
}

// A rejection has a string code other than "200", carries a message, and has no "data" member at
// all, so no part of a profile gets out with it.
void ExpectRejected(const Json::Value& reply) {
  ASSERT_TRUE(reply["code"].isString()) << reply.toStyledString();
  EXPECT_NE(reply["code"].asString(), "200");
  EXPECT_FALSE(reply.isMember("data"));
  EXPECT_FALSE(reply["msg"].asString().empty());
}

}  // namespace

TEST(AccountService, DemoAccountIsReadyAndPrivate) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);
  EXPECT_EQ(demo.mobile, "13800138000");
  EXPECT_GE(demo.password.size(), 6u);
  struct stat info {};
  ASSERT_EQ(stat((world.data() / "demo-account.json").c_str(), &info), 0);
  // Both files hold account data, the first one a readable password, so nobody but the owner may
  // read them.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((world.data() / "accounts.sqlite").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Json::Value signedIn =
      Post(world, "/api/v3/user/mobilelogin", Credentials(demo.mobile, demo.password));
  ExpectProfile(world, signedIn, demo.userid, demo.mobile);
  EXPECT_EQ(signedIn["data"]["nickname"].asString(), "体验用户");
}

TEST(AccountService, AutomaticSignInRenewsTheToken) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);

  Json::Value first = AutoLogin(world, demo.userid, demo.token);
  ExpectProfile(world, first, demo.userid, demo.mobile);
  std::string renewed = first["data"]["token"].asString();
  EXPECT_NE(renewed, demo.token);

  // The old token is tried after its renewal. The next line then shows that this failed attempt
  // did not cancel the renewed one.
  ExpectRejected(AutoLogin(world, demo.userid, demo.token));  // used up
  ExpectProfile(world, AutoLogin(world, demo.userid, renewed), demo.userid, demo.mobile);
}

TEST(AccountService, AutomaticSignInRejections) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);
  // A second real account provides a token that is valid, but for somebody else.
  Json::Value other = Post(world, "/api/v3/user/register", Credentials("13900000001", "secret-1"));
  std::string otherToken = other["data"]["token"].asString();

  // Each case differs from a good sign-in in one respect. The unknown id has the 32 hex digits of
  // a real one, and the wrong token has the right 64 characters. The token with a slash also keeps
  // its length: 32 characters, the slash, then the 31 from position 33 on.
  const struct {
    const char* what;
    std::string userid, token;
  } cases[] = {
      {"unknown user", "0123456789abcdef0123456789abcdef", demo.token},
      {"wrong token", demo.userid, std::string(64, 'a')},
      {"another account's token", demo.userid, otherToken},
      {"token with a slash", demo.userid, demo.token.substr(0, 32) + "/" + demo.token.substr(33)},
      {"empty token", demo.userid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRejected(AutoLogin(world, c.userid, c.token));
  }
  // None of the attempts spent the real token.
  ExpectProfile(world, AutoLogin(world, demo.userid, demo.token), demo.userid, demo.mobile);
}

TEST(AccountService, RegistrationAndSignIn) {
  WorldServer world;
  Json::Value body = Credentials("13712345678", "春天-password");
  // The spaces around the name must be trimmed before it is stored: the reply is expected to hold
  // just the two characters.
  body["nickname"] = "  小明  ";
  Json::Value registered = Post(world, "/api/v3/user/register", body);
  ExpectProfile(world, registered, "", "13712345678");
  EXPECT_EQ(registered["data"]["nickname"].asString(), "小明");
  // Kept to show that signing in later leads to the same account and not to a new one.
  std::string userid = registered["data"]["userid"].asString();

  // The same body again is well formed, so the taken number is what causes the rejection.
  ExpectRejected(Post(world, "/api/v3/user/register", body));  // the number is taken

  Json::Value signedIn =
      Post(world, "/api/v3/user/mobilelogin", Credentials("13712345678", "春天-password"));
  ExpectProfile(world, signedIn, userid, "13712345678");
  // Both sessions stay valid: a second client does not sign out the first.
  ExpectProfile(world, AutoLogin(world, userid, registered["data"]["token"].asString()), userid,
                "13712345678");
  ExpectProfile(world, AutoLogin(world, userid, signedIn["data"]["token"].asString()), userid,
                "13712345678");

  ExpectRejected(Post(world, "/api/v3/user/mobilelogin", Credentials("13712345678", "wrong-one")));
  // The password is one that exists, but the number was never registered.
  ExpectRejected(
      Post(world, "/api/v3/user/mobilelogin", Credentials("13700000000", "春天-password")));
}

TEST(AccountService, BadInputIsRejected) {
  WorldServer world;
  Json::Value longName = Credentials("13712345679", "secret-1");
  // 21 * 3 gives 63 ASCII characters, so the name has the same length whether bytes or characters
  // are counted.
  longName["nickname"] = std::string(21 * 3, 'x');
  const struct {
    const char* what;
    Json::Value body;
  } cases[] = {
      {"short number", Credentials("1371234567", "secret-1")},
      {"letters in the number", Credentials("1371234567a", "secret-1")},
      {"not a mobile prefix", Credentials("12712345678", "secret-1")},
      {"short password", Credentials("13712345678", "12345")},
      {"control character in password", Credentials("13712345678", "secret\n1")},
      {"number as JSON number",
       [] {
         // The digits are those of a valid number, so the JSON type is the one thing wrong. Int64
         // is needed because 13712345678 does not fit in 32 bits.
         Json::Value v = Credentials("", "secret-1");
         v["mobile"] = Json::Value(Json::Int64{13712345678});
         return v;
       }()},
      {"long nickname", longName},
  };
  // Several cases share the number 13712345678. As each of them must be rejected, none registers
  // it, and a later case cannot fail merely because the number is taken.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRejected(Post(world, "/api/v3/user/register", c.body));
  }
  // The values are acceptable but sent as a form, and the request after it breaks off in the
  // middle of its JSON. Both must get a proper JSON rejection, since the reply is parsed and
  // checked like the others.
  ExpectRejected(
      ParseObject(world
                      .Post("/api/v3/user/register", "mobile=13712345678&password=secret-1",
                            "application/x-www-form-urlencoded")
                      .body));
  ExpectRejected(
      ParseObject(world.Post("/api/v3/user/register", "{\"mobile\":", "application/json").body));
}

TEST(AccountService, PasswordsAndTokensAreNeverStoredInClear) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);
  // A distinctive text, so finding it in the files could not be chance. Both accounts use it,
  // which lets the salts and hashes be compared further down.
  const std::string password = "Distinctive-Passw0rd";
  Json::Value a = Post(world, "/api/v3/user/register", Credentials("13600000001", password));
  Json::Value b = Post(world, "/api/v3/user/register", Credentials("13600000002", password));
  ASSERT_EQ(a["code"].asString(), "200");
  ASSERT_EQ(b["code"].asString(), "200");

  std::string stored;
  // In SQLite's write-ahead mode, recent commits can sit in the "-wal" file before they reach the
  // main one. The server is still running, so both files have to be searched.
  for (const char* suffix : {"", "-wal"}) {
    stored += ReadFileBytes(world.data() / (std::string("accounts.sqlite") + suffix));
  }
  ASSERT_FALSE(stored.empty());
  // Passwords and tokens alike are searched for as raw bytes, which finds them in whatever column
  // or unused page they may lie.
  for (const std::string& secret : {password, demo.password, demo.token,
                                    a["data"]["token"].asString(), b["data"]["token"].asString()}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  }

  sqlite3* db = nullptr;
  // Opened read-only next to the running server, so the check cannot alter the accounts it
  // inspects.
  ASSERT_EQ(sqlite3_open_v2((world.data() / "accounts.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT password_salt, password_hash, password_iterations "
                               "FROM accounts WHERE mobile IN ('13600000001', '13600000002')",
                               -1, &rows, nullptr),
            SQLITE_OK);
  std::vector<std::string> salts, hashes;
  while (sqlite3_step(rows) == SQLITE_ROW) {
    // Salt and hash are binary and may contain zero bytes, hence the explicit length. They are
    // copied because SQLite's pointers stop being valid at the next step.
    salts.emplace_back(static_cast<const char*>(sqlite3_column_blob(rows, 0)),
                       static_cast<size_t>(sqlite3_column_bytes(rows, 0)));
    hashes.emplace_back(static_cast<const char*>(sqlite3_column_blob(rows, 1)),
                        static_cast<size_t>(sqlite3_column_bytes(rows, 1)));
    EXPECT_GE(sqlite3_column_int(rows, 2), 600000);
  }
  // The statement goes first: sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  sqlite3_finalize(rows);
  sqlite3_close(db);
  // Must be fatal, as the lines below index both entries.
  ASSERT_EQ(salts.size(), 2u);
  EXPECT_EQ(salts[0].size(), 16u);
  EXPECT_EQ(hashes[0].size(), 32u);
  EXPECT_NE(salts[0], salts[1]);    // the same password ...
  EXPECT_NE(hashes[0], hashes[1]);  // ... hashes differently for each account
}

TEST(AccountService, QqIdentityBindsANewNumberAndSignsInLater) {
  WorldServer world;
  Json::Value qq(Json::objectValue);
  qq["provider"] = "qq";
  qq["openid"] = "123456789";
  qq["password"] = "qq-secret";

  HttpReply first = world.PostJson("/api/v3/user/thirdlogin", qq);
  Json::Value needsNumber = ParseObject(first.body);
  ASSERT_EQ(needsNumber["code"].asString(), "428") << first.body;
  // The id of the unfinished identity stands at the top level of the reply, not under "data",
  // because there is no profile yet. It serves as the key for bindphone and becomes the account's
  // userid once a new number is bound.
  std::string pending = needsNumber["userid"].asString();
  ASSERT_EQ(pending.size(), 32u);

  // Until it is bound, signing in again still asks for a number.
  EXPECT_EQ(Post(world, "/api/v3/user/thirdlogin", qq)["code"].asString(), "428");

  Json::Value bind = Credentials("13500000005", "bind-secret");
  bind["userid"] = pending;
  Json::Value bound = Post(world, "/api/v3/user/bindphone", bind);
  ExpectProfile(world, bound, pending, "13500000005");
  // The default name ends in the last four digits of the openid: 123456789 gives 6789.
  EXPECT_EQ(bound["data"]["nickname"].asString(), "QQ用户6789");
  // Binding consumes the pending id, so repeating the request is rejected even with the right
  // number and password.
  ExpectRejected(Post(world, "/api/v3/user/bindphone", bind));  // used once

  // The identity now leads straight to the profile instead of answering 428.
  ExpectProfile(world, Post(world, "/api/v3/user/thirdlogin", qq), pending, "13500000005");
  // The password sent with the binding becomes the password of the new account, so the number also
  // works without QQ.
  ExpectProfile(world,
                Post(world, "/api/v3/user/mobilelogin", Credentials("13500000005", "bind-secret")),
                pending, "13500000005");

  // The first sign-in fixed the password of this identity; a different one must not reach the
  // account bound to it.
  qq["password"] = "not-the-qq-secret";
  ExpectRejected(Post(world, "/api/v3/user/thirdlogin", qq));
}

TEST(AccountService, WeChatIdentityJoinsARegisteredNumberOnlyWithItsPassword) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);
  Json::Value wechat(Json::objectValue);
  wechat["provider"] = "wechat";
  wechat["openid"] = "wx_demo_user";
  wechat["password"] = "wx-secret";
  std::string pending = Post(world, "/api/v3/user/thirdlogin", wechat)["userid"].asString();
  ASSERT_FALSE(pending.empty());

  // The number already belongs to the demo account. Without its password, anyone with a WeChat
  // identity could attach it to someone else's account.
  Json::Value bind = Credentials(demo.mobile, "wrong-password");
  bind["userid"] = pending;
  ExpectRejected(Post(world, "/api/v3/user/bindphone", bind));
  // The same pending id is used again, so a wrong password must not have spent it.
  bind["password"] = demo.password;
  // On joining, the existing account's userid is returned and the pending one is dropped. Later
  // WeChat sign-ins lead to the demo account too.
  ExpectProfile(world, Post(world, "/api/v3/user/bindphone", bind), demo.userid, demo.mobile);
  ExpectProfile(world, Post(world, "/api/v3/user/thirdlogin", wechat), demo.userid, demo.mobile);

  // Each provider has its own form of id: digits of a minimum length for QQ, and no leading digit
  // for WeChat. The password is the same in each case, so the provider or the id is what gets
  // rejected.
  const struct {
    const char* what;
    const char* provider;
    const char* openid;
  } bad[] = {{"QQ number with letters", "qq", "12345a"},
             {"QQ number too short", "qq", "1234"},
             {"WeChat id starting with a digit", "wechat", "1wx_user"},
             {"unknown provider", "weibo", "someone"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    Json::Value body(Json::objectValue);
    body["provider"] = c.provider;
    body["openid"] = c.openid;
    body["password"] = "secret-1";
    ExpectRejected(Post(world, "/api/v3/user/thirdlogin", body));
  }
  Json::Value stranger = Credentials("13500000006", "secret-1");
  // This id has the right form but was never handed out by thirdlogin, so there is nothing to
  // bind.
  stranger["userid"] = "0123456789abcdef0123456789abcdef";
  ExpectRejected(Post(world, "/api/v3/user/bindphone", stranger));
}

TEST(AccountService, AvatarIsAPng) {
  WorldServer world;
  DemoAccount demo = ReadDemo(world);
  HttpReply avatar = world.Get("/avatar/" + demo.userid + ".png");
  EXPECT_EQ(avatar.status, 200);
  EXPECT_EQ(avatar.contentType, "image/png");
  ASSERT_GT(avatar.body.size(), 8u);
  // These eight bytes are the signature that opens a PNG file, so the body is checked as well as
  // the declared type.
  EXPECT_EQ(avatar.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Decoded, %2F is a slash and the name would point one folder up. The answer must be 404, so
  // that an avatar request cannot reach files such as the demo account's.
  EXPECT_EQ(world.Get("/avatar/..%2Fdemo-account.json.png").status, 404);
}
