#include "client/account/account_reply.h"

#include <utility>

#include "client/account/profile_check.h"
#include "client/account/reply_json.h"

namespace {

constexpr int kAccepted = 0;
constexpr int kRejected = 1;

// Fills user from the object holding the profile: "sp" first, then every other field in the
// record's order, each overwritten even when missing. A profile whose values fail the checks is
// refused whole: the user keeps every other field as it was.
int FillUser(const Json::Value& data, UserInfo& user) {
  user.sp = ReplyString(data, "sp");
  if (user.sp != L"1.0") return kRejected;
  UserInfo filled = user;
  ReadReplyStrings(data, {{"userid", &filled.userid}, {"nickname", &filled.nickname}, {"mobile", &filled.mobile},
                          {"avatar", &filled.avatar}, {"hwusername", &filled.hwusername},
                          {"hwpassword", &filled.hwpassword}, {"hwdomainname", &filled.hwdomainname},
                          {"hwregion", &filled.hwregion}, {"token", &filled.token}});
  if (!IsUsableProfile(filled)) return kProfileRefused;
  user = std::move(filled);
  return kAccepted;
}

}  // namespace

int ParseAccountReply(const std::wstring& reply, UserInfo& user) {
  std::optional<Json::Value> data = ReplyEnvelopeData(reply);
  return data ? FillUser(*data, user) : kRejected;
}

int ParseUserProfile(const std::wstring& profile, UserInfo& user) {
  std::optional<Json::Value> root = ParseReplyJson(profile);
  return root ? FillUser(*root, user) : kRejected;
}

int ParseProductInfo(const std::wstring& reply, ProductInfo& product) {
  std::optional<Json::Value> data = ReplyEnvelopeData(reply);
  if (!data) return kRejected;
  product.sp = ReplyString(*data, "sp");
  if (product.sp != L"1.0") return kRejected;
  ReadReplyStrings(*data, {{"pdfname", &product.pdfname}, {"pdfparam", &product.pdfparam},
                           {"pdfdlurl", &product.pdfdlurl}, {"pdfmd5", &product.pdfmd5}});
  return kAccepted;
}
