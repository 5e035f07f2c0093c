/*
 * Fills the process-wide paths once at start-up and builds the service addresses on request.
 * FormAppGlobals derives the paths from the program folder and two system folders, then creates
 * the data folder, the config file in it, and reads the channel from that file. The address
 * functions join a host from the current settings with a fixed path, and the versioned ones go
 * through VersionChannelPath, which needs g_productVersion and g_channel to be set already.
 */
#include "client/app/app_globals.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "client/app/private_files.h"
#include "client/app/settings.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/ini.h"
#include "kit/win/version.h"

std::wstring g_moduleFolder;
std::wstring g_desktopFolder;
std::wstring g_customOutputFolder;
std::wstring g_dataFolder;
std::wstring g_productName;
std::wstring g_exePath;
std::wstring g_updaterPath;
std::wstring g_statsPath;
std::wstring g_productVersion;

std::wstring g_singleCutPicPath;
std::wstring g_singleOcrFilePath;
std::wstring g_screenCutPicPath;
std::wstring g_screenOcrFilePath;
std::wstring g_avatarPath;
std::wstring g_credentialPath;
std::wstring g_pdfInstallerPath;
std::wstring g_configPath;

// Stands until LoadChannelSetting finds a config file.
std::wstring g_channel = kDefaultChannel;
int g_formatType = 0;
bool g_useCustomOutputFolder = false;

namespace {

const wchar_t kConfigSection[] = L"PLOCRInfo";
const wchar_t kConfigKey[] = L"channel";

// With version 1.2.0 and channel 10001, the result is host, path, then /ver/1.2.0/channel/10001.
std::wstring VersionChannelPath(const std::wstring& host, const std::wstring& path) {
  return host + path + L"/ver/" + g_productVersion + L"/channel/" + g_channel;
}

}  // namespace

void FormAppGlobals(const std::wstring& moduleFolder) {
  g_formatType = 0;
  g_useCustomOutputFolder = false;

  g_moduleFolder = moduleFolder;
  g_desktopFolder = GetSpecialFolderPath(kFolderDesktop) + L"/";
  g_customOutputFolder = g_desktopFolder;
  // Ends in a slash, as the file names below are appended to it directly.
  g_dataFolder = GetSpecialFolderPath(kFolderAppData) + L"/PelornOCR/";

  g_exePath = g_moduleFolder + L"PelornOCR";
  g_updaterPath = g_moduleFolder + L"PelornOCRUpdate";
  g_statsPath = g_moduleFolder + L"PelornOCRStats";
  g_productName = L"PelornOCR";
  // Read from the program file itself, so g_exePath has to be formed first.
  g_productVersion = GetProductVersionText(g_exePath, kVersionNoteName);

  g_singleCutPicPath = g_dataFolder + L"singlecutpic.jpg";
  g_singleOcrFilePath = g_dataFolder + L"singleocrfile.jpg";
  g_screenCutPicPath = g_dataFolder + L"screencutpic.jpg";
  g_screenOcrFilePath = g_dataFolder + L"screenocrfile.jpg";
  g_avatarPath = g_dataFolder + L"useravtar.png";
  g_credentialPath = g_dataFolder + L"ud";
  g_pdfInstallerPath = g_dataFolder + L"PelornPDFConverInst";

  // The order matters: EnsureConfigFile can only create its file in an existing folder, and
  // LoadChannelSetting reads the path which EnsureConfigFile sets.
  MakePrivateFolder(g_dataFolder);
  EnsureConfigFile();
  LoadChannelSetting();
}

// Every address carries the configured channel, read at start-up.
std::wstring SiteRootUrl() { return GetAppSettings().homeHost; }
std::wstring AboutPageUrl() { return GetAppSettings().homeHost + L"/about"; }
std::wstring BlankPageUrl() { return GetAppSettings().webSiteHost + L"/index/index/blank"; }
std::wstring LoginPageUrl() {
  return VersionChannelPath(GetAppSettings().webSiteHost, L"/index/account/login/pro/ocr");
}
std::wstring BindPhonePageUrl() {
  return VersionChannelPath(GetAppSettings().webSiteHost, L"/index/account/bindphone/pro/ocr") + L"/uid/";
}
std::wstring AutoLoginApiUrl() {
  return VersionChannelPath(GetAppSettings().apiHost, L"/api/v3/user/autologin/pro/ocr");
}
std::wstring ProductInfoApiUrl() { return VersionChannelPath(GetAppSettings().apiHost, L"/api/v3/soft/ocr"); }

void EnsureConfigFile() {
  g_configPath = g_dataFolder + L"config.ini";
  std::string path = WideToAnsi(g_configPath);
  // O_EXCL makes the open fail when the file already exists, so a configured channel is not
  // overwritten by the default. The descriptor only claims the name; the content is written by
  // path after it is closed.
  int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  close(fd);
  IniWriteString(g_configPath, kConfigSection, kConfigKey, kDefaultChannel);
  // Written afresh, with the umask's mode.
  MakePrivateFile(g_configPath);
}

std::wstring ReadChannel(const std::wstring& configPath) {
  std::wstring channel = IniReadString(configPath, kConfigSection, kConfigKey, kDefaultChannel);
  // The value is read into a 260-character buffer.
  if (channel.size() > 259) channel.resize(259);
  return channel;
}

void LoadChannelSetting() {
  std::error_code ec;
  // With an error code, exists reports a failed check as false instead of throwing, and g_channel
  // then keeps its value.
  if (std::filesystem::exists(WideToAnsi(g_configPath), ec)) g_channel = ReadChannel(g_configPath);
}
