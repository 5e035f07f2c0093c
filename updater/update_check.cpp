/*
 * Asks the service for the offered release and decides whether it is an update.
 * FormUpdateAddresses must come first, because it fills the template that FetchUpdateInfo turns
 * into a request. The reply goes through ParseUpdateReply into g_updateInfo, which IsForcedUpdate
 * and IsUpdateAvailable then judge against g_installedVersion. Both fetch anew on each call and
 * answer false when the reply cannot be used.
 */
#include "updater/update_check.h"

#include <algorithm>
#include <vector>

#include "client/account/reply_json.h"
#include "client/app/app_globals.h"
#include "client/app/settings.h"
#include "client/net/http.h"
#include "updater/updater_globals.h"

UpdateInfo g_updateInfo;
std::wstring g_updateUrlTemplate;
std::wstring g_updateLogPageUrl;

namespace {

constexpr std::size_t kVersionMax = 63;

// The numbers of a dotted version, as digit strings without leading zeros; empty pieces drop out.
std::vector<std::wstring> VersionNumbers(std::wstring_view text) {
  std::vector<std::wstring> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t dot = std::min(text.find(L'.', start), text.size());
    std::wstring_view piece = text.substr(start, dot - start);
    if (!piece.empty()) {
      // A number made of zeros alone becomes an empty string: 1.0.2 gives 1, empty, 2.
      std::size_t first = std::min(piece.find_first_not_of(L'0'), piece.size());
      numbers.emplace_back(piece.substr(first));
    }
    start = dot + 1;
  }
  return numbers;
}

// Compares two numbers given as digit strings without leading zeros, of any length.
int CompareNumbers(const std::wstring& a, const std::wstring& b) {
  // Without leading zeros the longer number is the larger: 10 beats 9, where a plain text
  // comparison would say the opposite.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  int order = a.compare(b);
  return order > 0 ? 1 : order < 0 ? -1 : 0;
}

}  // namespace

void FormUpdateAddresses() {
  const AppSettings& settings = GetAppSettings();
  g_updateUrlTemplate = settings.apiHost + L"/api/v3/soft/upgrade/pro/ocr/sp/1.0/ver/%s/channel/%s";
  g_updateLogPageUrl = settings.homeHost + L"/updatelog";
}

std::wstring UpdateRequestUrl(const std::wstring& version, const std::wstring& channel) {
  std::wstring url = g_updateUrlTemplate;
  std::size_t at = 0;
  for (const std::wstring* value : {&version, &channel}) {
    at = url.find(L"%s", at);
    if (at == std::wstring::npos) break;
    url.replace(at, 2, *value);
    // Goes on behind the inserted value, so a %s within the version is not taken for the channel's
    // place.
    at += value->size();
  }
  return url;
}

int FetchUpdateInfo() {
  return ParseUpdateReply(HttpGetText(UpdateRequestUrl(g_installedVersion, g_channel)).text);
}

int ParseUpdateReply(const std::wstring& reply, UpdateInfo& info) {
  const std::optional<Json::Value> envelope = ReplyEnvelopeData(reply);
  if (!envelope) return 1;
  const Json::Value& data = *envelope;
  info.sp = ReplyString(data, "sp");
  // Any other sp rejects the reply here, before the remaining fields of info are touched.
  if (info.sp != L"1.0") return 1;
  ReadReplyStrings(data, {{"isupdate", &info.isupdate}, {"new_ver", &info.new_ver}, {"new_soft", &info.new_soft},
                          {"download_url", &info.download_url}, {"md5", &info.md5},
                          {"isforceupdate", &info.isforceupdate}});
  // The start-up check fetches twice; appending each time would show every entry twice.
  info.updateLog.clear();
  SplitUpdateLog(ReplyString(data, "updatelog"), info);
  return 0;
}

// Takes the text between backticks as entries: x, a, b, y with a backtick between each gives a and
// b, each followed by CR LF, then one more CR LF. What stands before the first backtick or after
// the last is dropped.
void SplitUpdateLog(const std::wstring& text, UpdateInfo& info) {
  std::size_t at = text.find(L'`');
  if (at == std::wstring::npos) return;
  for (;;) {
    std::size_t start = at + 1;
    at = text.find(L'`', start);
    if (at == std::wstring::npos) {
      info.updateLog += L"\r\n";
      return;
    }
    info.updateLog += text.substr(start, at - start) + L"\r\n";
  }
}

std::optional<int> CompareVersions(const std::wstring& a, const std::wstring& b) {
  auto valid = [](const std::wstring& v) {
    return !v.empty() && v.find_first_not_of(L"0123456789.") == std::wstring::npos;
  };
  if (!valid(a) || !valid(b)) return std::nullopt;
  const auto left = VersionNumbers(std::wstring_view(a).substr(0, kVersionMax));
  const auto right = VersionNumbers(std::wstring_view(b).substr(0, kVersionMax));
  // Stands in for a number one side lacks and equals a stored 0, so 1.2 and 1.2.0 are the same
  // version.
  static const std::wstring zero;
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    int order = CompareNumbers(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
    if (order != 0) return order;
  }
  return 0;
}

bool DescribesUpdate(const UpdateInfo& info, const std::wstring& installedVersion) {
  const std::optional<int> order = CompareVersions(info.new_ver, installedVersion);
  const bool digest = info.md5.size() == 32 && info.md5.find_first_not_of(L"0123456789abcdefABCDEF") == std::wstring::npos;
  // A version with other characters than digits and dots yields no order, which is not equal to 1
  // and so refuses the offer.
  return info.isupdate != L"0" && order == 1 && !info.download_url.empty() && digest;
}

bool IsForcedUpdate() {
  if (FetchUpdateInfo() != 0) return false;
  // Forcing ends the user's work without asking: a reply that leaves the flag out counts only
  // when it really offers something to install.
  return g_updateInfo.isforceupdate != L"0" && DescribesUpdate(g_updateInfo, g_installedVersion);
}

bool IsUpdateAvailable() {
  if (FetchUpdateInfo() != 0) return false;
  if (g_updateInfo.isupdate == L"0") return false;
  std::optional<int> order = CompareVersions(g_updateInfo.new_ver, g_installedVersion);
  // Versions that cannot be compared give no order and count as no update.
  return order && *order != 0;
}
