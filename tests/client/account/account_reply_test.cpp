#include <gtest/gtest.h>

#include "client/account/account_reply.h"

namespace {

const wchar_t kProfile[] =
    LR"("sp":"1.0","userid":"u1","nickname":"\u5f20\u4e09","mobile":"13800000000",)"
    LR"("avatar":"http://a/p.png","hwusername":"hu","hwpassword":"hp","hwdomainname":"hd",)"
    LR"("hwregion":"cn-north-4","token":"t1")";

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
  EXPECT_FALSE(user.signedIn);
}

TEST(AccountReply, RejectedRepliesLeaveTheUserAsItWasButSp) {
  struct Case {
    std::wstring reply;
    std::wstring spAfter;  // what sp holds after the rejection
  };
  const std::wstring profile = std::wstring(L"{") + kProfile + L"}";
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
    EXPECT_EQ(user.userid, L"kept") << c.reply;
  }
}

TEST(AccountReply, NonStringValuesReadAsEmptyAndOverwrite) {
  UserInfo user;
  user.nickname = L"earlier";
  user.token = L"earlier";
  ASSERT_EQ(ParseAccountReply(Envelope(L"\"200\"",
                                       L"{\"sp\":\"1.0\",\"userid\":12345,\"nickname\":null,"
                                       L"\"mobile\":\"139\",\"token\":{\"x\":1}}"),
                              user),
            0);
  EXPECT_EQ(user.userid, L"");
  EXPECT_EQ(user.nickname, L"");
  EXPECT_EQ(user.mobile, L"139");
  EXPECT_EQ(user.token, L"");
}

TEST(AccountReply, BareProfileNeedsNoEnvelope) {
  UserInfo user;
  EXPECT_EQ(ParseUserProfile(std::wstring(L"{") + kProfile + L"}", user), 0);
  EXPECT_EQ(user.userid, L"u1");
  EXPECT_EQ(user.token, L"t1");
  UserInfo other;
  EXPECT_NE(ParseUserProfile(Envelope(L"\"200\"", std::wstring(L"{") + kProfile + L"}"), other), 0);
  EXPECT_EQ(other.sp, L"");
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
  EXPECT_NE(ParseProductInfo(Envelope(L"200", L"{\"sp\":\"1.0\",\"pdfdlurl\":\"x\"}"), rejected), 0);
  EXPECT_EQ(rejected.pdfdlurl, L"");
  EXPECT_NE(ParseProductInfo(Envelope(L"\"200\"", L"{\"sp\":\"2.0\",\"pdfdlurl\":\"x\"}"), rejected),
            0);
  EXPECT_EQ(rejected.sp, L"2.0");
  EXPECT_EQ(rejected.pdfdlurl, L"");
}
