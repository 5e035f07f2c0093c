#pragma once
// Installation settings: build defaults, overridden by PelornOCR.ini beside the programs and then
// by the file PELORN_SETTINGS names (section "Settings").
#include <optional>
#include <string>

struct AppSettings {
  std::wstring homeHost;
  std::wstring webSiteHost;
  std::wstring apiHost;
  std::wstring providerDomain;
  std::wstring caFile;
  std::wstring signInKey;
  std::wstring signInIv;
  // The longest one attempt at a recognition may take, answer included ("recognitionTimeout",
  // seconds): longer than a balancer takes to replay a request a hung replica held
  // (services/cluster/haproxy.cfg); a slow machine or a service of big scans may need more.
  long recognitionTimeoutSeconds = 40;
};

// The built-in values.
AppSettings DefaultAppSettings();
// base with the keys of the file's "Settings" section laid over it; lines of that section that
// are not understood are skipped with a warning on standard error. Nothing, with a reason naming
// the file, when the file cannot be read or has no "Settings" section.
std::optional<AppSettings> OverlayAppSettings(AppSettings base, const std::wstring& path,
                                              std::string& error);
// Defaults, PelornOCR.ini in programFolder when present, then the file PELORN_SETTINGS names.
// Nothing, with a reason, when a named file is unusable or the CA file is missing or holds no
// certificate: the production services must never stand in for the ones meant.
std::optional<AppSettings> LoadAppSettings(const std::wstring& programFolder, std::string& error);

// The process's settings, loaded on first use from the running program's folder. When they
// cannot be loaded the program stops with the reason on standard error (exit code 2). Any thread.
AppSettings GetAppSettings();
// Loads the settings files again and takes the service addresses they name (the three hosts and
// the provider's domain), so a client follows services that restarted elsewhere. Unusable files
// change nothing; the other settings stay as the process began with them. Any thread.
void ReloadAppSettings();
