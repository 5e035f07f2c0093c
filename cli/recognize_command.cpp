#include "cli/recognize_command.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>

#include "cli/credentials_file.h"
#include "cli/progress_report.h"
#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/tasks/picture_check.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

namespace fs = std::filesystem;

int Refuse(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "pelornocr: %s\n", reason.c_str());
  return kExitUsage;
}

void PrintOutcome(std::FILE* out, const std::wstring& path, const char* outcome,
                  const std::wstring& result = {}) {
  std::fprintf(out, "%s\t%s\t%s\n", WideToAnsi(path).c_str(), outcome,
               result.empty() ? "-" : WideToAnsi(result).c_str());
  std::fflush(out);
}

// The pictures a command-line path stands for; rejected ones are reported at once.
std::vector<std::wstring> AcceptedPictures(const std::wstring& path, std::FILE* out,
                                           bool& rejected) {
  std::vector<std::wstring> candidates;
  std::error_code error;
  if (fs::is_directory(WideToAnsi(path), error)) {
    ScanFolderForPictures(path, candidates);
    if (candidates.empty()) {
      PrintOutcome(out, path, "no pictures");
      rejected = true;
    }
  } else {
    candidates.push_back(path);
  }
  std::vector<std::wstring> accepted;
  for (const std::wstring& candidate : candidates) {
    switch (CheckPictureFile(candidate)) {
      case PictureOk:
        accepted.push_back(candidate);
        break;
      case PictureUnsupported:
        PrintOutcome(out, candidate, "unsupported");
        rejected = true;
        break;
      default:
        PrintOutcome(out, candidate, "damaged");
        rejected = true;
        break;
    }
  }
  return accepted;
}

// Applies the job notices as the batch page would, and tells when every job has ended.
class BatchWatch {
 public:
  BatchWatch(std::FILE* out, std::FILE* err) : m_out(out), m_progress(err) {}

  void Watch(BatchFileItem& item) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_items[item.id] = &item;
  }

  // On the worker thread.
  void OnNotice(ConvertNotice& notice) {
    BatchFileItem* watched = nullptr;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      const auto found = m_items.find(notice.status->itemId);
      if (found != m_items.end()) watched = found->second;
    }
    if (!watched) return;
    BatchFileItem& item = *watched;
    if (notice.code == Running) {
      m_progress.Show(WideToAnsi(item.fullPath), notice.status->progress);
      return;
    }
    if (notice.code != Done && notice.code != Failed) return;
    item.status = notice.code;
    m_progress.Clear();
    if (notice.code == Done)
      PrintOutcome(m_out, item.fullPath, "done", item.outputPath);
    else
      PrintOutcome(m_out, item.fullPath, "failed");
    {
      std::lock_guard<std::mutex> guard(m_lock);
      ++m_ended;
    }
    m_changed.notify_all();
  }

  void WaitForAll() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_ended == m_items.size(); });
  }

  bool AllDone() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [id, item] : m_items)
      if (item->status != Done) return false;
    return true;
  }

 private:
  std::FILE* m_out;
  ProgressReport m_progress;
  std::map<int, BatchFileItem*> m_items;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::size_t m_ended = 0;
};

}  // namespace

int RunRecognize(const RecognizeOptions& options, std::FILE* out, std::FILE* err) {
  if (const char* settings = std::getenv("PELORN_SETTINGS"); settings && *settings) {
    std::error_code error;
    if (!fs::is_regular_file(settings, error))
      return Refuse(err, std::string("the settings file ") + settings + " cannot be read");
  }
  if (options.credentialsFile.empty())
    return Refuse(err, "no cloud account: pass --credentials FILE");
  CloudCredentials credentials;
  std::string reason;
  if (!ReadCredentialsFile(options.credentialsFile, credentials, reason))
    return Refuse(err, reason);

  FormAppGlobals(GetModuleFolder());
  g_formatType = options.formatType;
  if (!options.outFolder.empty()) {
    std::error_code error;
    fs::create_directories(options.outFolder, error);
    if (!fs::is_directory(options.outFolder, error))
      return Refuse(err, "cannot create the output folder " + options.outFolder);
    g_useCustomOutputFolder = true;
    g_customOutputFolder = AnsiToWide(options.outFolder.c_str());
    if (!g_customOutputFolder.ends_with(L'/')) g_customOutputFolder += L'/';
  }

  HttpGlobalInit();
  OcrSignIn(credentials.userName, credentials.password, credentials.domainName,
            credentials.region);
  if (g_ocrClient.token().empty()) {
    HttpGlobalCleanup();
    return Refuse(err, "the cloud service refused the account in " + options.credentialsFile);
  }

  bool rejected = false;
  std::list<BatchFileItem> items;
  BatchWatch watch(out, err);
  GetConverCtrl().SetStatusHandler([&watch](ConvertNotice& notice) { watch.OnNotice(notice); });
  {
    ConvertTaskMgr manager;
    g_convertTaskMgr = &manager;
    for (const std::string& arg : options.paths) {
      for (const std::wstring& path : AcceptedPictures(AnsiToWide(arg.c_str()), out, rejected)) {
        BatchFileItem& item = items.emplace_back();
        item.id = NextBatchItemId();
        item.fileName = FileNameOf(path);
        item.fullPath = path;
        watch.Watch(item);
        batchSourceFolder = FolderOf(path);
        manager.AddTask(item);
      }
    }
    watch.WaitForAll();
    g_convertTaskMgr = nullptr;
  }
  GetConverCtrl().SetStatusHandler(nullptr);
  HttpGlobalCleanup();
  return !rejected && watch.AllDone() ? kExitAllRecognised : kExitSomeNotRecognised;
}
