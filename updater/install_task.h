#pragma once
// Download and install of the offered update, behind the install window.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/net/http.h"

// The install window's message that closes it after the installer ran.
inline constexpr unsigned UM_INSTALL_DONE = 1127;

// Why an update did not happen. Every reason but Installer leaves the client running.
enum class InstallFailure {
  Download,   // no answer, an error answer, a broken or stalled transfer
  Save,       // the installer could not be written or made runnable (a full disk)
  Digest,     // the file is not the one the check described
  Installer,  // the installer could not start or reported failure; the client is started again
};

// The install window's side of the job. Every call comes from the install worker's thread; the
// window marshals them onto its own thread and keeps this object alive for the worker.
class InstallReporter {
 public:
  virtual ~InstallReporter() = default;
  virtual void SetProgress(int percent) = 0;
  // The failure with its reason; the button now quits.
  virtual void ShowFailure(InstallFailure why) = 0;
  // Blocking send of UM_INSTALL_DONE.
  virtual void SendInstallDone() = 0;
  // True while the verified installer runs, false after a failure.
  std::atomic<bool> minimiseMode{false};
};

struct InstallTask {
  std::wstring url;
  std::wstring path;
  std::wstring params;
  std::wstring md5;
  std::shared_ptr<InstallReporter> window;
};

extern std::vector<InstallTask> g_installTasks;
// Where the installer is stored: g_appDataFolder, "/", the installer's file name.
extern std::wstring g_installerPath;

inline constexpr wchar_t kDefaultInstallerName[] = L"PelornOCR_V9.9.9.9";
inline constexpr wchar_t kInstallerParams[] = L"/S /V=U";


// Ends the running client of this user, if any; false when none was ended.
bool EndRunningClient();
// Starts the client beside the updater again.
void RestartClient();
// Forms g_installerPath from g_updateInfo.new_soft, keeping only a plain file name; the default
// name replaces a missing or unusable one and becomes new_soft.
void FormInstallerPath();
// Forms the task, appends it to g_installTasks and downloads every task; the outcome of the
// first, nothing when it arrived whole.
std::optional<InstallFailure> PrepareAndDownload(std::shared_ptr<InstallReporter> window);
// The task's download, its percentage shown in the task's window (nothing while the total is not
// known).
HttpDownloadResult DownloadTask(const InstallTask& task);
// The install window's worker: download and digest check while the client still runs; only then
// the client is ended and the installer run. Any failure is shown with its reason; a failed
// installer also brings the client back. Success ends with UM_INSTALL_DONE.
void InstallWorker(std::shared_ptr<InstallReporter> window);
