/*
 * Checks how JSON replies about an account or a product become UserInfo and ProductInfo, and when
 * they are refused. A reply is an envelope with a code and data, which the tests build from raw
 * JSON text, so that either part can have a wrong type. The envelope is judged first, then the
 * "sp" value of the data, then the other values. A result of 0 means accepted. The tests look just
 * as closely at what a refused reply leaves in the object it was to fill.
 */
#include <gtest/gtest.h>

#include "client/account/account_reply.h"
#include "kit/win/encoding.h"

namespace {

const wchar_t kProfile[] =
    LR"("sp":"1.0","userid":"u1","nickname":"\u5f20\u4e09","mobile":"13800000000",)"
    LR"("avatar":"http://a/p.png","hwusername":"hu","hwpassword":"hp","hwdomainname":"hd",)"
    LR"("hwregion":"cn-north-4","token":"t1")";

// Both parts are put in as JSON and not as plain text: the code "\"200\"" is a string, while "200"
// is a number.
std::wstring Envelope(const std::wstring& code, const std::wstring& data) {
  return L"{\"code\":" + code + L",\"data\":" + data + L"}";
}

}  // namespace

TEST(AccountReply, AcceptedReplyFillsEveryField) {
  UserInfo user;
  ASSERT_EQ(ParseAccountReply(Envelope(L"\"200\"", std::wstring(L"{") + kProfile + L"}"), user), 0);
  EXPECT_EQ(user.sp, L"1.0");
  EXPECT_EQ(user.userid, L"u1");
  EXPECT_EQ(user.nickname, L"张三");
  EXPECT_EQ(user.mobile, L"13800000000");
  EXPECT_EQ(user.avatar, L"http://a/p.png");
  EXPECT_EQ(user.hwusername, L"hu");
  EXPECT_EQ(user.hwpassword, L"hp");
  EXPECT_EQ(user.hwdomainname, L"hd");
  EXPECT_EQ(user.hwregion, L"cn-north-4");
  EXPECT_EQ(user.token, L"t1");
  // Reading a profile does not by itself mark the user as signed in.
  EXPECT_FALSE(user.signedIn);
}

TEST(AccountReply, RejectedRepliesLeaveTheUserAsItWasButSp) {
  struct Case {
    std::wstring reply;
    std::wstring spAfter;  // what sp holds after the rejection
  };
  const std::wstring profile = std::wstring(L"{") + kProfile + L"}";
  // The first seven fail at the envelope: the code must be exactly the string "200", and nothing
  // may stand before the opening brace. They leave sp alone. The others pass it, so sp is
  // overwritten before it is judged: "1.00" is stored and then refused because it is not "1.0",
  // and a number or a missing value is stored as empty.
  const Case cases[] = {
      {Envelope(L"200", profile), L"old"},
      {Envelope(L"\"200 \"", profile), L"old"},
      {Envelope(L"\"201\"", profile), L"old"},
      {L" " + Envelope(L"\"200\"", profile), L"old"},
      {L"", L"old"},
      {L"not json", L"old"},
      {L"{\"code\":\"200\",", L"old"},
      {Envelope(L"\"200\"", L"\"a string\""), L""},
      {Envelope(L"\"200\"", L"[1,2]"), L""},
      {Envelope(L"\"200\"", L"{\"sp\":\"1.00\",\"userid\":\"new\"}"), L"1.00"},
      {Envelope(L"\"200\"", L"{\"sp\":1.0,\"userid\":\"new\"}"), L""},
      {Envelope(L"\"200\"", L"{\"userid\":\"new\"}"), L""},
  };
  for (const auto& c : cases) {
    UserInfo user;
    user.sp = L"old";
    user.userid = L"kept";
    EXPECT_NE(ParseAccountReply(c.reply, user), 0) << c.reply;
    EXPECT_EQ(user.sp, c.spAfter) << c.reply;
    // The userid "new" in the last cases must not get through, since the other fields are filled
    // only after sp was accepted.
    EXPECT_EQ(user.userid, L"kept") << c.reply;
  }
}

TEST(AccountReply, NonStringValuesReadAsEmptyAndOverwrite) {
  UserInfo user;
  user.nickname = L"earlier";
  user.token = L"earlier";
  // The null nickname and the object given as token replace the earlier values with empty ones.
  // The avatar and hwpassword are missing altogether, which does not get the profile refused.
  ASSERT_EQ(ParseAccountReply(Envelope(L"\"200\"",
                                       L"{\"sp\":\"1.0\",\"userid\":\"u2\",\"nickname\":null,"
                                       L"\"mobile\":\"139\",\"token\":{\"x\":1},\"hwusername\":\"hu\","
                                       L"\"hwdomainname\":\"hd\",\"hwregion\":\"cn-north-4\"}"),
                              user),
            0);
  EXPECT_EQ(user.userid, L"u2");
  EXPECT_EQ(user.nickname, L"");
  EXPECT_EQ(user.mobile, L"139");
  EXPECT_EQ(user.token, L"");
}

// A profile with one value that cannot be used is refused whole, from a page or from the service.
TEST(AccountReply, ProfilesWithUnusableValuesAreRefusedWhole) {
  struct Case {
    const wchar_t* key;
    std::wstring value;  // as JSON
  };
  // Each value breaks one rule for its field: its characters, its scheme, its length, its type or
  // that it may not be empty. The repeated letters are too long at 33 for a region and at 65 for a
  // userid or nickname. "\\n" reaches the parser as a JSON escape and becomes a real line feed
  // only there.
  const Case cases[] = {
      {L"hwregion", L"\"x@127.0.0.1:8443/\""},
      {L"hwregion", L"\"cn-north-4.evil.example\""},
      {L"hwregion", L"\"CN-NORTH-4\""},
      {L"hwregion", L"\"cn north\""},
      {L"hwregion", L"\"\""},
      {L"hwregion", L"\"" + std::wstring(33, L'a') + L"\""},
      {L"hwregion", L"12"},
      {L"avatar", L"\"file:///etc/passwd\""},
      {L"avatar", L"\"javascript:alert(1)\""},
      {L"avatar", L"\"http://\""},
      {L"avatar", L"\"https://a/b c.png\""},
      {L"userid", L"\"\""},
      {L"userid", L"\"../../x\""},
      {L"userid", L"\"u1/../../x\""},
      {L"userid", L"\"" + std::wstring(65, L'u') + L"\""},
      {L"nickname", L"\"a\\nb\""},
      {L"nickname", L"\"" + std::wstring(65, L'n') + L"\""},
      {L"mobile", L"\"138\\u0007\""},
      {L"hwusername", L"\"\""},
      {L"hwdomainname", L"\"d\\r\\nX-Injected: 1\""},
  };
  for (const Case& c : cases) {
    // The key is already in kProfile and the later of the two counts, so exactly one value of an
    // otherwise good profile is bad.
    const std::wstring profile = std::wstring(L"{") + kProfile + L",\"" + c.key + L"\":" + c.value + L"}";
    for (bool fromPage : {true, false}) {
      UserInfo user;
      user.userid = L"kept";
      user.hwregion = L"kept";
      const int result = fromPage ? ParseUserProfile(profile, user) : ParseAccountReply(Envelope(L"\"200\"", profile), user);
      // Expects this very code and not just any failure, whichever way the profile came in.
      EXPECT_EQ(result, kProfileRefused) << c.key << " " << WideToUtf8(c.value);
      EXPECT_EQ(user.userid, L"kept") << c.key;
      EXPECT_EQ(user.hwregion, L"kept") << c.key;
    }
  }
  // Usable values of every kind.
  for (const std::wstring& extra : {std::wstring(LR"(,"avatar":"")"), std::wstring(LR"(,"avatar":"HTTPS://cdn.example/a.png?x=1")"),
                                    std::wstring(LR"(,"hwregion":"ap-southeast-1","userid":"0f3a_B-9")"),
                                    std::wstring(LR"(,"nickname":"","mobile":"")")}) {
    // Avatar, nickname and mobile may be empty, unlike the region, the userid and the account
    // names above. The scheme of an address may be in capitals, though a region may not.
    UserInfo user;
    EXPECT_EQ(ParseUserProfile(std::wstring(L"{") + kProfile + extra + L"}", user), 0) << WideToUtf8(extra);
  }
}

TEST(AccountReply, BareProfileNeedsNoEnvelope) {
  UserInfo user;
  EXPECT_EQ(ParseUserProfile(std::wstring(L"{") + kProfile + L"}", user), 0);
  EXPECT_EQ(user.userid, L"u1");
  EXPECT_EQ(user.token, L"t1");
  UserInfo other;
  // Read as a bare profile, an envelope has no sp at its top level, so it is refused even though
  // the profile inside is good.
  EXPECT_NE(ParseUserProfile(Envelope(L"\"200\"", std::wstring(L"{") + kProfile + L"}"), other), 0);
  EXPECT_EQ(other.sp, L"");
  // The right words in a list are not enough; the profile has to be an object.
  EXPECT_NE(ParseUserProfile(L"[\"sp\",\"1.0\"]", other), 0);
}

TEST(AccountReply, ProductInformation) {
  ProductInfo product;
  ASSERT_EQ(ParseProductInfo(Envelope(L"\"200\"",
                                      L"{\"sp\":\"1.0\",\"pdfname\":\"PDF\",\"pdfparam\":\"/S\","
                                      L"\"pdfdlurl\":\"http://h/i\",\"pdfmd5\":\"ABC\"}"),
                             product),
            0);
  EXPECT_EQ(product.pdfname, L"PDF");
  EXPECT_EQ(product.pdfparam, L"/S");
  EXPECT_EQ(product.pdfdlurl, L"http://h/i");
  EXPECT_EQ(product.pdfmd5, L"ABC");
  ProductInfo rejected;
  // The code is a number here, so the reply is refused before its data is looked at.
  EXPECT_NE(ParseProductInfo(Envelope(L"200", L"{\"sp\":\"1.0\",\"pdfdlurl\":\"x\"}"), rejected), 0);
  EXPECT_EQ(rejected.pdfdlurl, L"");
  // Now the envelope is good and sp is wrong: as with accounts, sp is stored before it is judged,
  // and the address stays empty.
  EXPECT_NE(ParseProductInfo(Envelope(L"\"200\"", L"{\"sp\":\"2.0\",\"pdfdlurl\":\"x\"}"), rejected),
            0);
  EXPECT_EQ(rejected.sp, L"2.0");
  EXPECT_EQ(rejected.pdfdlurl, L"");
}
