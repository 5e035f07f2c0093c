/*
 * Works out the updater's paths, start mode, installed version and channel from the command line,
 * module folder and application data folder. Later assignments build on earlier ones, so their
 * order matters.
 */
#include "updater/updater_globals.h"

#include <filesystem>
#include <system_error>

#include "client/app/app_globals.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/version.h"

bool g_startupMode = true;
std::wstring g_appDataFolder;
std::wstring g_clientExePath;
std::wstring g_installedVersion;

bool HasMainMenuSwitch(const std::wstring& commandLine) {
  return commandLine.find(L"-PLOCRMAINMENU") != std::wstring::npos;
}

void FormUpdaterGlobals(const std::wstring& commandLine, const std::wstring& moduleFolder) {
  g_startupMode = !HasMainMenuSwitch(commandLine);
  g_appDataFolder = GetSpecialFolderPath(kFolderAppData);
  g_moduleFolder = moduleFolder;
  g_configPath = g_appDataFolder + L"/PelornOCR/config.ini";
  g_clientExePath = g_moduleFolder + L"PelornOCR";
  // With ec, a failed lookup yields false instead of throwing, so the version stays empty as for a
  // missing client.
  std::error_code ec;
  g_installedVersion = std::filesystem::exists(WideToAnsi(g_clientExePath), ec)
                           ? GetProductVersionText(g_clientExePath, kVersionNoteName)
                           : std::wstring();
  g_channel = ReadChannel(g_configPath);
}
