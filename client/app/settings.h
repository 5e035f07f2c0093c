#pragma once
// Installation settings: build defaults, overridden by PelornOCR.ini beside the programs and then
// by the file PELORN_SETTINGS names (section "Settings").
#include <string>

struct AppSettings {
  std::wstring homeHost;
  std::wstring webSiteHost;
  std::wstring apiHost;
  std::wstring providerDomain;
  std::wstring caFile;
  std::wstring signInKey;
  std::wstring signInIv;
};

// The built-in values.
AppSettings DefaultAppSettings();
// Defaults with the keys present in the INI file at path laid over them.
AppSettings OverlayAppSettings(AppSettings base, const std::wstring& path);
// Defaults, PelornOCR.ini in programFolder, then PELORN_SETTINGS.
AppSettings LoadAppSettings(const std::wstring& programFolder);

// The process's settings, loaded on first use from the running program's folder.
const AppSettings& GetAppSettings();
