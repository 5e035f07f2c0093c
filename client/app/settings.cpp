#include "client/app/settings.h"

#include "build_settings.h"

#include <cstdlib>

#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/ini.h"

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

AppSettings OverlayAppSettings(AppSettings base, const std::wstring& path) {
  const std::wstring section = L"Settings";
  auto overlay = [&](const wchar_t* key, std::wstring& value) {
    value = IniReadString(path, section, key, value);
  };
  overlay(L"homeHost", base.homeHost);
  overlay(L"webSiteHost", base.webSiteHost);
  overlay(L"apiHost", base.apiHost);
  overlay(L"providerDomain", base.providerDomain);
  overlay(L"caFile", base.caFile);
  overlay(L"signInKey", base.signInKey);
  overlay(L"signInIv", base.signInIv);
  return base;
}

AppSettings LoadAppSettings(const std::wstring& programFolder) {
  AppSettings settings = OverlayAppSettings(DefaultAppSettings(), programFolder + L"PelornOCR.ini");
  if (const char* extra = std::getenv("PELORN_SETTINGS"); extra && *extra)
    settings = OverlayAppSettings(std::move(settings), AnsiToWide(extra));
  return settings;
}

const AppSettings& GetAppSettings() {
  static const AppSettings settings = LoadAppSettings(GetModuleFolder());
  return settings;
}
