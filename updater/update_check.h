#pragma once
// The update check: request, reply, change log, version comparison and the two decisions.
#include <optional>
#include <string>

struct UpdateInfo {
  std::wstring sp;
  std::wstring isupdate;
  std::wstring isforceupdate;
  std::wstring new_ver;
  std::wstring new_soft;
  std::wstring download_url;
  std::wstring md5;
  // Change-log entries, each followed by CR LF.
  std::wstring updateLog;
};

extern UpdateInfo g_updateInfo;
// The update service's address with "%s" for the installed version and the channel.
extern std::wstring g_updateUrlTemplate;
// The product site's full change log.
extern std::wstring g_updateLogPageUrl;

// Forms the two addresses from the apiHost and homeHost settings.
void FormUpdateAddresses();
// The request address for a version and a channel.
std::wstring UpdateRequestUrl(const std::wstring& version, const std::wstring& channel);

// Sends the check for g_installedVersion and g_channel and parses the body into g_updateInfo;
// 0 when the reply was accepted.
int FetchUpdateInfo();
// 0 when accepted ("code" the string "200", "data"."sp" "1.0"). An accepted reply replaces every
// field, the change log included.
int ParseUpdateReply(const std::wstring& reply, UpdateInfo& info = g_updateInfo);
// Appends the backtick-separated entries of text to info.updateLog.
void SplitUpdateLog(const std::wstring& text, UpdateInfo& info = g_updateInfo);
// 1, 0 or -1 as a is larger, equal or smaller; nothing when either is empty or holds anything but
// digits and dots. Only the first 63 characters count.
std::optional<int> CompareVersions(const std::wstring& a, const std::wstring& b);

// Whether the reply offers something to install: "isupdate" not "0", a version newer than the
// installed one, a download address and an MD5 digest.
bool DescribesUpdate(const UpdateInfo& info, const std::wstring& installedVersion);
// An accepted reply whose "isforceupdate" is not "0" and that describes an update.
bool IsForcedUpdate();
// An accepted reply whose "isupdate" is not "0" and whose "new_ver" differs from the installed
// version, in either direction.
bool IsUpdateAvailable();
