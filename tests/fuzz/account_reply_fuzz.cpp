// Replies of the account service and profiles handed over by the sign-in pages.
#include <cstdint>

#include "client/account/account_reply.h"
#include "kit/win/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = AnsiToWide(reinterpret_cast<const char*>(data), size);
  UserInfo user;
  ParseAccountReply(text, user);
  UserInfo profile;
  ParseUserProfile(text, profile);
  ProductInfo product;
  ParseProductInfo(text, product);
  return 0;
}
