// The saved sign-in against the real account service: saved, loaded at the next start, signed in
// automatically, and the profile's cloud credentials used for a recognition.
#include <json/json.h>

#include <sstream>
#include <string>

#include "client/account/account_records.h"
#include "client/account/account_reply.h"
#include "client/account/sign_in_store.h"
#include "client/app/app_globals.h"
#include "client/net/ocr_client.h"
#include "kit/win/encoding.h"
#include "tests/integration/client_world.h"
#include "tests/support/text_picture.h"

namespace {

auto* const kWorld = ::testing::AddGlobalTestEnvironment(new ClientWorld);

// The demo account the server wrote on its first start.
struct DemoAccount {
  std::string mobile;
  std::string userid;
  std::string token;
};

// Parses the file again on each call. A member missing from the JSON comes back as an empty
// string, which is why the first test checks the token before using it.
DemoAccount ReadDemoAccount() {
  Json::Value root;
  std::istringstream(ReadFileBytes(ClientWorld::Server().dataFolder() / "demo-account.json")) >> root;
  return {root["mobile"].asString(), root["userid"].asString(), root["token"].asString()};
}

// The reply the last LoadSavedSignIn reported.
std::wstring lastAutoLoginReply;

// The start of the client: the saved sign-in is read and, when it holds an account, sent.
int LoadSavedSignIn() {
  // Without this, a load that reports nothing would leave the reply of an earlier one to be
  // parsed.
  lastAutoLoginReply.clear();
  int reports = 0;
  // The counter is a local captured by reference, so the callback has to run before LoadSignIn
  // returns; a report after that would be missed and would write to a dead variable.
  LoadSignIn([&reports](const std::wstring& reply) {
    lastAutoLoginReply = reply;
    ++reports;
  });
  return reports;
}

// g_userInfo is shared by the whole process. Resetting it before each test lets the tests read a
// filled field as the work of their own sign-in.
class SavedSignIn : public ::testing::Test {
 protected:
  void SetUp() override { g_userInfo = UserInfo{}; }
};

}  // namespace

// Goes twice through save, load and parse: first with the demo account's token, then with the
// token the first reply brought. The recognition in between shows that the profile's cloud
// credentials really work.
TEST_F(SavedSignIn, AutomaticSignInGivesWorkingCloudCredentials) {
  const DemoAccount demo = ReadDemoAccount();
  ASSERT_FALSE(demo.token.empty());
  ASSERT_EQ(SaveSignIn(Utf8ToWide(demo.userid), Utf8ToWide(demo.token)), 0);
  const std::string saved = ReadFileBytes(WideToAnsi(g_credentialPath));
  EXPECT_EQ(saved.find(demo.token), std::string::npos) << "the token is stored encrypted";
  EXPECT_EQ(ModeOf(WideToAnsi(g_credentialPath)), 0600u);

  // Exactly one report is expected: 0 would mean that no saved account was sent, 2 that it was
  // reported twice.
  ASSERT_EQ(LoadSavedSignIn(), 1);
  // With one argument the parser fills g_userInfo, which the checks and the cloud sign-in below
  // read.
  ASSERT_EQ(ParseAccountReply(lastAutoLoginReply), 0) << WideToUtf8(lastAutoLoginReply);
  EXPECT_EQ(WideToUtf8(g_userInfo.userid), demo.userid);
  EXPECT_EQ(WideToUtf8(g_userInfo.mobile), demo.mobile);
  EXPECT_FALSE(g_userInfo.nickname.empty());
  EXPECT_FALSE(g_userInfo.token.empty());

  OcrSignIn(g_userInfo.hwusername, g_userInfo.hwpassword, g_userInfo.hwdomainname,
            g_userInfo.hwregion);
  ASSERT_FALSE(g_ocrClient.token().empty()) << "the profile's cloud credentials were refused";
  TempFolder pictures("integration-account");
  ASSERT_TRUE(RenderTextPicture(pictures / "signed-in.png", {"Signed In Recognition"}));
  EXPECT_EQ(RecognizeImageFile(kFormatLines, Utf8ToWide((pictures / "signed-in.png").string())),
            "Signed In Recognition");

  // The renewed session, saved again, signs in at the start after.
  ASSERT_EQ(SaveSignIn(g_userInfo.userid, g_userInfo.token), 0);
  // The second reply is parsed into its own object, so g_userInfo still holds the first profile
  // for the comparison at the end.
  UserInfo next;
  ASSERT_EQ(LoadSavedSignIn(), 1);
  ASSERT_EQ(ParseAccountReply(lastAutoLoginReply, next), 0) << WideToUtf8(lastAutoLoginReply);
  EXPECT_EQ(next.userid, g_userInfo.userid);
}

TEST_F(SavedSignIn, WrongSessionIsRejectedWithoutProfile) {
  const DemoAccount demo = ReadDemoAccount();
  struct Case {
    const char* what;
    std::string userid;
    std::string token;
  };
  // The first two cases change one value by a single character. The last two put path separators
  // into a value: in a path with a /token/ part, "x/../../token/T" would resolve to "/token/T"
  // again, so these must be treated as plain values and rejected too.
  const Case cases[] = {
      {"wrong token", demo.userid, demo.token + "0"},
      {"unknown user", demo.userid + "0", demo.token},
      {"token of another path", demo.userid, "x/../../token/" + demo.token},
      {"user naming another path", demo.userid + "/token/" + demo.token + "/userid/x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SaveSignIn(Utf8ToWide(c.userid), Utf8ToWide(c.token)), 0);
    ASSERT_EQ(LoadSavedSignIn(), 1);
    EXPECT_FALSE(lastAutoLoginReply.empty()) << "the service answers a rejection";
    EXPECT_NE(ParseAccountReply(lastAutoLoginReply), 0) << WideToUtf8(lastAutoLoginReply);
    // g_userInfo is reset once per test, not per case, so a field filled by any case would also
    // show in those after it.
    EXPECT_TRUE(g_userInfo.userid.empty());
    EXPECT_TRUE(g_userInfo.hwusername.empty());
    EXPECT_TRUE(g_userInfo.hwpassword.empty());
    EXPECT_FALSE(g_userInfo.signedIn);
  }
}
