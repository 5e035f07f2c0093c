/*
 * Decides from the target name, the address's scheme and the user's click where a requested window
 * goes; it opens nothing itself.
 */
#include "client/web/new_window_rule.h"

#include <cwctype>

namespace {

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

NewWindowPlace PlaceForNewWindow(const std::wstring& target, const std::wstring& url, bool userClick) {
  if (target.empty() || target == L"_blank")
    return userClick && (StartsWithNoCase(url, L"http://") || StartsWithNoCase(url, L"https://"))
               ? NewWindowPlace::SystemBrowser
               : NewWindowPlace::Nowhere;
  return target == L"wontOpen" ? NewWindowPlace::Nowhere : NewWindowPlace::SameView;
}
