#include "updater/install_task.h"

#include "client/companions/file_md5.h"
#include "client/companions/run_installer.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/process_list.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

std::vector<InstallTask> g_installTasks;
std::wstring g_installerPath;

int CLibcurlCallbackEx::OnProgress(void* task, double total, double received) {
  if (total == 0) return 0;
  const int percent = static_cast<int>(received / total * 100.0);
  static_cast<InstallTask*>(task)->window->SetProgress(percent);
  return 0;
}

bool EndRunningClient() { return TerminateProcessByName(L"PelornOCR"); }

void FormInstallerPath() {
  // The name comes from the service: it must not lead out of the folder.
  std::wstring name = FileNameOf(g_updateInfo.new_soft);
  if (name.empty() || name == L"." || name == L"..") name = kDefaultInstallerName;
  g_updateInfo.new_soft = name;
  g_installerPath = g_appDataFolder + L"/" + name;
}

void PrepareAndDownload(std::shared_ptr<InstallReporter> window) {
  FormInstallerPath();
  g_installTasks.push_back({.url = g_updateInfo.download_url,
                            .path = g_installerPath,
                            .params = kInstallerParams,
                            .md5 = g_updateInfo.md5,
                            .window = std::move(window)});
  for (InstallTask& task : g_installTasks)
    DownloadTask(task, WideToAnsi(task.url), WideToAnsi(task.path));
}

CURLcode DownloadTask(InstallTask& task, const std::string& url, const std::string& path) {
  CLibcurlCallbackEx listener;
  CurlTransfer& transfer = GetCurlTransfer();
  transfer.SetListener(&listener, &task);
  CURLcode code = transfer.DownloadToFile(url, path);
  transfer.SetListener(nullptr, nullptr);
  return code;
}

void InstallWorker(std::shared_ptr<InstallReporter> window) {
  PrepareAndDownload(window);
  const InstallTask& task = g_installTasks.front();
  if (!DigestMatches(FileMd5Hex(task.path), task.md5) || !MakeExecutable(task.path)) {
    window->minimiseMode = false;
    window->ShowFailure();
    return;
  }
  window->minimiseMode = true;
  RunAndWait(task.path, task.params);
  window->SendInstallDone();
}
