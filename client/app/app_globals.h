#pragma once
// Process-wide paths and settings of the client, formed once at start-up before any window
// exists (afterwards only the interface thread writes the three output options), and the service
// addresses, formed when asked.
#include <string>

#include "kit/win/registry.h"

// The owner name of the version note every program of the build carries (cmake/version_note.S).
inline constexpr char kVersionNoteName[] = "Pelorn";
// The programs' registry: under PelornOCR, or where PELORN_REGISTRY_ROOT points (tests).
inline const RegistryOwner kClientRegistry{L"PelornOCR", "PELORN_REGISTRY_ROOT"};

extern std::wstring g_moduleFolder;
extern std::wstring g_desktopFolder;
extern std::wstring g_customOutputFolder;
extern std::wstring g_dataFolder;
extern std::wstring g_productName;
extern std::wstring g_exePath;
extern std::wstring g_updaterPath;
extern std::wstring g_statsPath;
extern std::wstring g_productVersion;

extern std::wstring g_singleCutPicPath;
extern std::wstring g_singleOcrFilePath;
extern std::wstring g_screenCutPicPath;
extern std::wstring g_screenOcrFilePath;
extern std::wstring g_avatarPath;
extern std::wstring g_credentialPath;
extern std::wstring g_pdfInstallerPath;
extern std::wstring g_configPath;

// The service addresses, formed from the settings as they stand when asked (a re-read of the
// settings file moves them) with the product version and the channel. Any thread.
std::wstring SiteRootUrl();
std::wstring AboutPageUrl();
std::wstring BlankPageUrl();
std::wstring LoginPageUrl();
std::wstring BindPhonePageUrl();  // the user id is appended
std::wstring AutoLoginApiUrl();
std::wstring ProductInfoApiUrl();

extern std::wstring g_channel;
extern int g_formatType;
extern bool g_useCustomOutputFolder;

inline constexpr wchar_t kDefaultChannel[] = L"10001";

// Forms every value above for a program living in moduleFolder ("/"-terminated), creates the data
// folder and config.ini when missing, and reads the channel.
void FormAppGlobals(const std::wstring& moduleFolder);
// Creates config.ini with the default channel when it is missing.
void EnsureConfigFile();
// Sets g_channel from config.ini.
void LoadChannelSetting();
// Reads the channel of a config.ini; the default when the file, section or key is missing.
std::wstring ReadChannel(const std::wstring& configPath);
