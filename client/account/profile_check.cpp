/*
 * Judges a filled-in profile without changing it: IsUsableProfile passes it only when the user id,
 * region, names and avatar each pass their own check, and one failure refuses the whole profile.
 */
#include "client/account/profile_check.h"

#include <algorithm>
#include <cwctype>

#include "client/net/cloud_region.h"
#include "kit/win/encoding.h"

namespace {

constexpr std::size_t kNameMax = 64;

bool IsUserId(const std::wstring& id) {
  // Explicit ASCII ranges keep the answer independent of the locale and leave nothing for
  // percent-encoding to change.
  return !id.empty() && id.size() <= kNameMax && std::all_of(id.begin(), id.end(), [](wchar_t c) {
           return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                  c == L'-';
         });
}

bool IsName(const std::wstring& name) {
  return name.size() <= kNameMax &&
         std::none_of(name.begin(), name.end(), [](wchar_t c) { return std::iswcntrl(static_cast<wint_t>(c)); });
}

// An http or https address with a host, without blanks or control characters.
bool IsAvatarAddress(const std::wstring& url) {
  if (url.empty()) return true;
  std::wstring scheme = url.substr(0, 8);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
  // The offset where the host begins, 0 for any other scheme. The lower-cased copy serves only
  // this comparison.
  const std::size_t host = scheme.starts_with(L"https://") ? 8 : scheme.starts_with(L"http://") ? 7 : 0;
  return host > 0 && url.size() > host && url.size() <= 2048 && std::wstring(L"/?#@").find(url[host]) == std::wstring::npos &&
         std::none_of(url.begin(), url.end(), [](wchar_t c) { return c <= L' ' || std::iswcntrl(static_cast<wint_t>(c)); });
}

}  // namespace

bool IsUsableProfile(const UserInfo& user) {
  return IsUserId(user.userid) && IsCloudRegionName(WideToUtf8(user.hwregion)) && IsName(user.nickname) &&
         IsName(user.mobile) && IsName(user.hwusername) && !user.hwusername.empty() && IsName(user.hwdomainname) &&
         !user.hwdomainname.empty() && IsAvatarAddress(user.avatar);
}
