#pragma once
// Process-wide values of the update program, formed once at start before any window exists and
// only read afterwards. The module folder, config.ini path and channel are the client's own
// g_moduleFolder, g_configPath and g_channel (client/app/app_globals.h).
#include <string>

// False when the command line carries "-PLOCRMAINMENU" (the main menu's check).
extern bool g_startupMode;
// The user's application data folder, without a trailing "/".
extern std::wstring g_appDataFolder;
// The client program beside the updater.
extern std::wstring g_clientExePath;
// The client's product version; empty when the client is missing or carries no version.
extern std::wstring g_installedVersion;

// Whether the command line selects the main menu's check: "-PLOCRMAINMENU" anywhere in it, with
// this case.
bool HasMainMenuSwitch(const std::wstring& commandLine);
// Forms every value above and the client's three shared ones, for an updater in moduleFolder.
// config.ini is only read, never created.
void FormUpdaterGlobals(const std::wstring& commandLine, const std::wstring& moduleFolder);
