/*
 * Builds the installation settings in layers and keeps one copy for the process. LoadAppSettings
 * starts from the build defaults, lays up to two files over them with OverlayAppSettings and
 * checks the CA file last, on the final value. ProcessSettings holds the result in a static that
 * is loaded on first use, and g_settingsLock guards it. GetAppSettings hands out copies, while
 * ReloadAppSettings repeats the load and replaces just the addresses.
 */
#include "client/app/settings.h"

#include "build_settings.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/ini.h"

namespace {

constexpr wchar_t kSection[] = L"Settings";

// Whether the file holds at least one PEM certificate.
bool HoldsCertificate(const std::string& path) {
  std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), &BIO_free);
  if (!file) return false;
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr), &X509_free);
  return certificate != nullptr;
}

// A whole number of seconds from 1 to a day.
std::optional<long> PositiveSeconds(const std::wstring& text) {
  // Five characters are enough for 86400 and keep std::stol far from overflow. Signs, spaces and
  // decimals fail the digit test; "0" and "90000" pass it and are turned down by the range check
  // below.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    return std::nullopt;
  const long seconds = std::stol(WideToAnsi(text));
  if (seconds < 1 || seconds > 86400) return std::nullopt;
  return seconds;
}

}  // namespace

AppSettings DefaultAppSettings() {
  return AppSettings{
      .homeHost = Utf8ToWide(PELORN_HOME_HOST),
      .webSiteHost = Utf8ToWide(PELORN_WEBSITE_HOST),
      .apiHost = Utf8ToWide(PELORN_API_HOST),
      .providerDomain = Utf8ToWide(PELORN_PROVIDER_DOMAIN),
      .caFile = Utf8ToWide(PELORN_CA_FILE),
      .signInKey = Utf8ToWide(PELORN_SIGNIN_KEY),
      .signInIv = Utf8ToWide(PELORN_SIGNIN_IV),
  };
}

std::optional<AppSettings> OverlayAppSettings(AppSettings base, const std::wstring& path,
                                              std::string& error) {
  std::optional<IniContent> content = ReadIniFile(path, error);
  if (!content) {
    error = "the settings file cannot be read: " + error;
    return std::nullopt;
  }
  const std::string name = WideToAnsi(path);
  if (!content->HasSection(kSection)) {
    error = "the settings file " + name + " has no [Settings] section";
    return std::nullopt;
  }
  for (int line : content->SkippedIn(kSection))
    std::fprintf(stderr, "warning: line %d of the settings file %s is not understood; skipped\n",
                 line, name.c_str());
  // A key the file lacks leaves the value of the layer below, so a file need only name what it
  // changes.
  auto overlay = [&](const wchar_t* key, std::wstring& value) {
    if (auto found = content->Find(kSection, key)) value = *found;
  };
  overlay(L"homeHost", base.homeHost);
  overlay(L"webSiteHost", base.webSiteHost);
  overlay(L"apiHost", base.apiHost);
  overlay(L"providerDomain", base.providerDomain);
  overlay(L"caFile", base.caFile);
  overlay(L"signInKey", base.signInKey);
  overlay(L"signInIv", base.signInIv);
  if (auto timeout = content->Find(kSection, L"recognitionTimeout")) {
    if (std::optional<long> seconds = PositiveSeconds(*timeout)) {
      // A bad number does not fail the load: the earlier layer's timeout stays.
      base.recognitionTimeoutSeconds = *seconds;
    } else {
      std::fprintf(stderr, "warning: recognitionTimeout in the settings file %s is not a number of "
                   "seconds; %ld kept\n", name.c_str(), base.recognitionTimeoutSeconds);
    }
  }
  return base;
}

std::optional<AppSettings> LoadAppSettings(const std::wstring& programFolder, std::string& error) {
  std::optional<AppSettings> settings = DefaultAppSettings();
  const std::wstring installed = programFolder + L"PelornOCR.ini";
  // Only a file that does not exist is passed over. When access fails for another reason, such as
  // a folder that may not be searched, the overlay is still tried, so the load fails with a reason
  // instead of quietly running on the defaults.
  if (access(WideToAnsi(installed).c_str(), F_OK) == 0 || errno != ENOENT)
    settings = OverlayAppSettings(std::move(*settings), installed, error);
  // Testing settings first keeps the error of a failed PelornOCR.ini and avoids moving from an
  // empty optional. An empty PELORN_SETTINGS counts as unset.
  if (const char* named = std::getenv("PELORN_SETTINGS"); settings && named && *named)
    settings = OverlayAppSettings(std::move(*settings), AnsiToWide(named), error);
  if (!settings) return std::nullopt;
  const std::string caFile = WideToAnsi(settings->caFile);
  // An empty caFile skips the check.
  if (!caFile.empty() && !HoldsCertificate(caFile)) {
    error = "the CA file " + caFile + " is missing or holds no certificate";
    return std::nullopt;
  }
  return settings;
}

namespace {

std::mutex g_settingsLock;

// Under g_settingsLock.
AppSettings& ProcessSettings() {
  // The initializer runs once, at the first call, and ends the process on failure, so callers
  // never see half-loaded settings.
  static AppSettings settings = [] {
    std::string error;
    std::optional<AppSettings> loaded = LoadAppSettings(GetModuleFolder(), error);
    if (!loaded) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
      std::exit(2);
    }
    return *loaded;
  }();
  return settings;
}

}  // namespace

AppSettings GetAppSettings() {
  std::lock_guard lock(g_settingsLock);
  // The copy is made under the lock, so a later reload does not change what the caller holds.
  return ProcessSettings();
}

void ReloadAppSettings() {
  std::string error;
  // The files are read before the lock is taken, so this disk work does not hold up
  // GetAppSettings. A failed load returns before anything is changed.
  std::optional<AppSettings> loaded = LoadAppSettings(GetModuleFolder(), error);
  if (!loaded) return;
  std::lock_guard lock(g_settingsLock);
  AppSettings& settings = ProcessSettings();
  // The four addresses change under one lock, so no copy mixes hosts from two loads.
  settings.homeHost = std::move(loaded->homeHost);
  settings.webSiteHost = std::move(loaded->webSiteHost);
  settings.apiHost = std::move(loaded->apiHost);
  settings.providerDomain = std::move(loaded->providerDomain);
}
