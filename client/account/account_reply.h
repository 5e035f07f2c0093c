#pragma once
// Replies of the account service: an object whose "code" is the string "200" and whose "data"
// carries "sp" "1.0". Each parser returns 0 when it accepted the text, non-zero otherwise; none of
// them sets signedIn.
#include <string>

#include "client/account/account_records.h"

// What the parsers return for a profile whose values fail the checks (profile_check.h); it is
// refused whole, the user keeps everything but "sp".
inline constexpr int kProfileRefused = 2;

// An automatic sign-in reply; fills user from "data".
int ParseAccountReply(const std::wstring& reply, UserInfo& user = g_userInfo);
// A bare profile as the sign-in pages hand it over (the keys of "data" at the top level).
int ParseUserProfile(const std::wstring& profile, UserInfo& user = g_userInfo);
// A product information reply; fills product from "data".
int ParseProductInfo(const std::wstring& reply, ProductInfo& product = g_productInfo);
