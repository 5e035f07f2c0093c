/*
 * Takes one update from download to finished install on a worker thread. InstallWorker drives it:
 * download into g_installerPath, digest check, execute permission, end of the client, then the
 * installer itself. A failure in the download, the checks or the installer goes through Fail,
 * which shows its reason, and the run stops there.
 */
#include "updater/install_task.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/companions/file_md5.h"
#include "client/companions/run_installer.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/process_list.h"
#include "kit/win/spawn.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

namespace {

constexpr wchar_t kClientProgram[] = L"PelornOCR";

}  // namespace

std::vector<InstallTask> g_installTasks;
std::wstring g_installerPath;

bool EndRunningClient() {
  if (!TerminateProcessByName(kClientProgram)) return false;
  // The installer replaces the client's files: give the client a moment to be gone first.
  for (int i = 0; i < 50; ++i) {
    const std::vector<ProcessEntry> running = ListUserProcesses();
    if (std::none_of(running.begin(), running.end(), [](const ProcessEntry& p) { return p.fileName == kClientProgram; }))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Also reached when the client is still listed after 50 rounds of 100 ms, about five seconds:
  // the installer then runs all the same.
  return true;
}

void RestartClient() { SpawnProgram(g_clientExePath, {}, false); }

void FormInstallerPath() {
  // The name comes from the service: it must not lead out of the folder.
  std::wstring name = FileNameOf(g_updateInfo.new_soft);
  // Both dot names hold no separator yet stand for folders, so they fall back to the default just
  // as an empty name does.
  if (name.empty() || name == L"." || name == L"..") name = kDefaultInstallerName;
  g_updateInfo.new_soft = name;
  g_installerPath = g_appDataFolder + L"/" + name;
}

std::optional<InstallFailure> PrepareAndDownload(std::shared_ptr<InstallReporter> window) {
  FormInstallerPath();
  g_installTasks.push_back({.url = g_updateInfo.download_url,
                            .path = g_installerPath,
                            .params = kInstallerParams,
                            .md5 = g_updateInfo.md5,
                            .window = std::move(window)});
  std::optional<InstallFailure> first;
  for (std::size_t i = 0; i < g_installTasks.size(); ++i) {
    InstallTask& task = g_installTasks[i];
    const HttpDownloadResult result = DownloadTask(task);
    if (i > 0) continue;
    // An error page is a body too, but never the installer.
    if (result.code == CURLE_WRITE_ERROR)
      first = InstallFailure::Save;
    else if (result.code != CURLE_OK || result.status >= 400)
      first = InstallFailure::Download;
  }
  return first;
}

HttpDownloadResult DownloadTask(const InstallTask& task) {
  return HttpDownload(task.url, task.path, [&task](std::int64_t received, std::int64_t total) {
    // Truncated, so 999 of 1000 bytes give 99 and the window's switch at 100 waits for the last
    // byte.
    if (total > 0) task.window->SetProgress(static_cast<int>(static_cast<double>(received) / total * 100.0));
  });
}

namespace {

void Fail(InstallReporter& window, InstallFailure why) {
  // Cleared before the failure is shown, so that the button already quits when its label changes.
  window.minimiseMode = false;
  window.ShowFailure(why);
}

}  // namespace

void InstallWorker(std::shared_ptr<InstallReporter> window) {
  if (std::optional<InstallFailure> failure = PrepareAndDownload(window)) return Fail(*window, *failure);
  const InstallTask& task = g_installTasks.front();
  if (!DigestMatches(FileMd5Hex(task.path), task.md5)) return Fail(*window, InstallFailure::Digest);
  if (!MakeExecutable(task.path)) return Fail(*window, InstallFailure::Save);
  window->minimiseMode = true;
  // Up to here the user kept working; the client goes only now that the installer is sound.
  const bool clientEnded = EndRunningClient();
  const std::optional<int> exitCode = RunAndWaitForExit(task.path, task.params);
  // An empty result differs from 0 too, so a run without an exit code counts as failed.
  if (exitCode != 0) {
    // A client that this run did not end is not started either.
    if (clientEnded) RestartClient();
    return Fail(*window, InstallFailure::Installer);
  }
  window->SendInstallDone();
}
