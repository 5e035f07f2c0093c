/*
 * Runs the recognise command from checked options to exit code. After the account is read and
 * signed in, the paths become pictures with reserved output lines, and the accepted ones are
 * queued with a task manager. Its worker threads report back through BatchWatch, which completes
 * the lines and counts the ends while the calling thread waits. Refusals before that point return
 * the usage code without printing a result line.
 */
#include "cli/recognize_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>

#include "cli/credentials_file.h"
#include "cli/ordered_lines.h"
#include "cli/progress_report.h"
#include "cli/result_names.h"
#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/app/settings.h"
#include "client/net/http.h"
#include "client/net/ocr_client.h"
#include "client/net/retry_policy.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/tasks/picture_check.h"
#include "client/tasks/result_names.h"
#include "client/tasks/service_failure_streak.h"
#include "client/tasks/stale_temp_pictures.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

namespace fs = std::filesystem;

int Refuse(std::FILE* err, const std::string& reason) {
  std::fprintf(err, "pelornocr: %s\n", reason.c_str());
  return kExitUsage;
}

std::string FailedOutcome(const char* reason) { return std::string("failed: ") + reason; }

// Both remarks can apply: "done, renamed, first frame only".
std::string DoneOutcome(bool renamed, bool firstFrameOnly) {
  std::string outcome = renamed ? "done, renamed" : "done";
  if (firstFrameOnly) outcome += ", first frame only";
  return outcome;
}

// Tells a file that cannot be opened from one whose content is bad. O_NONBLOCK keeps the open from
// hanging on a named pipe that has no writer.
bool CanOpen(const std::wstring& path) {
  const int file = open(WideToAnsi(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  close(file);
  return true;
}

// Why a picture cannot be queued; nullptr when it can.
const char* RejectionOf(const std::wstring& path) {
  switch (CheckPictureFile(path)) {
    case PictureCheck::kOk: return nullptr;
    case PictureCheck::kUnsupported: return "not a picture";
    default: return CanOpen(path) ? "damaged" : "unreadable";
  }
}

// An accepted picture with the output line reserved for it, which BatchWatch completes later.
struct Picture {
  std::size_t line;
  std::wstring path;
};

// The pictures a command-line path stands for, each given its line in input order; rejected
// ones are completed at once.
void CollectPictures(const std::string& arg, OrderedLines& lines, std::vector<Picture>& accepted,
                     bool& rejected) {
  const std::wstring path = AnsiToWide(arg.c_str());
  std::vector<std::pair<std::string, std::wstring>> candidates;
  std::error_code error;
  // With an error code the test does not throw: a path that does not exist counts as no folder and
  // goes on to the picture check as a single candidate.
  if (fs::is_directory(arg, error)) {
    std::vector<std::wstring> found;
    ScanFolderForPictures(path, found, SIZE_MAX);
    // An empty folder still gets a line of its own, so the argument does not vanish from the
    // output.
    if (found.empty()) {
      lines.Complete(lines.Reserve(arg), FailedOutcome("no pictures"));
      rejected = true;
    }
    for (const std::wstring& picture : found) candidates.emplace_back(WideToAnsi(picture), picture);
  } else {
    candidates.emplace_back(arg, path);
  }
  // The line is reserved before the check, so rejected pictures keep their place among the
  // accepted ones.
  for (const auto& [shown, candidate] : candidates) {
    const std::size_t line = lines.Reserve(shown);
    if (const char* rejection = RejectionOf(candidate)) {
      lines.Complete(line, FailedOutcome(rejection));
      rejected = true;
    } else {
      accepted.push_back({line, candidate});
    }
  }
}

// Queues the jobs, applies their notices as the batch page would, and stops trying when the
// service has failed several pictures in a row.
class BatchWatch {
 public:
  BatchWatch(OrderedLines& lines, ConvertTaskMgr& manager, std::FILE* err)
      : m_lines(lines), m_manager(manager), m_progress(err) {}

  // firstCandidates: the name claimed for each of the item's results.
  void Queue(BatchFileItem& item, std::size_t line, const std::wstring& folder, const std::vector<int>& firstCandidates) {
    // Held through AddTask, so a notice from a worker waits until the picture is registered and
    // handed over.
    std::lock_guard<std::mutex> guard(m_lock);
    Watched& watched = m_items[item.id] = {&item, line};
    // One path per result kind, in the order of resultKinds; OnNotice compares this list with the
    // paths really written.
    for (const ResultKind kind : item.resultKinds)
      watched.usualPaths.push_back(ResultNameCandidate(folder, item.fileName, 0, ResultExtension(kind)));
    // Once the run has been stopped, later pictures end here without reaching the manager. No
    // wake-up is needed, as the thread that queues is the one that waits afterwards.
    if (m_stopReason != FailureReason::kNone) {
      EndUntried(watched);
      return;
    }
    m_manager.AddTask(item, folder, firstCandidates);
  }

  // On a worker thread.
  void OnNotice(ConvertNotice& notice) {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_items.find(notice.status->itemId);
    // Notices for items this watch did not queue are ignored.
    if (found == m_items.end()) return;
    Watched& watched = found->second;
    BatchFileItem& item = *watched.item;
    if (notice.code == ConvertState::kRunning) {
      std::string shown = WideToAnsi(item.fullPath);
      // The page count becomes part of the shown name, as in "a.tif page 2/5", so ProgressReport
      // treats a new page as a new path.
      if (notice.status->pages > 1)
        shown += " page " + std::to_string(notice.status->pagesDone) + "/" + std::to_string(notice.status->pages);
      m_progress.Show(shown, notice.status->progress);
      return;
    }
    if (notice.code != ConvertState::kDone && notice.code != ConvertState::kFailed) return;
    item.status = notice.code;
    // The rewritten progress line has to go before a result line may appear on the same terminal.
    m_progress.Clear();
    const FailureReason failure = notice.status->failure;
    if (notice.code == ConvertState::kDone) {
      // The first result and any further ones are joined in order. The outcome says "renamed" as
      // soon as one path, or the number of paths, differs from the usual names.
      std::vector<std::wstring> written{notice.status->resultPath};
      written.insert(written.end(), notice.status->moreResultPaths.begin(), notice.status->moreResultPaths.end());
      std::vector<std::string> results;
      for (const std::wstring& path : written) results.push_back(WideToAnsi(path));
      m_lines.Complete(watched.line, DoneOutcome(written != watched.usualPaths, notice.status->firstFrameOnly), results);
    } else
      m_lines.Complete(watched.line, FailedOutcome(FailureReasonText(failure)));
    watched.ended = true;
    ++m_ended;
    // The streak is told of successes as well as failures. The second test keeps the first stop
    // reason when jobs already running fail later.
    if (m_streak.Ended(failure) && m_stopReason == FailureReason::kNone) Stop(failure);
    // Under the lock: once the waiter sees the last end it may destroy this watch.
    m_changed.notify_all();
  }

  // Call it after the last Queue: the test compares ends with pictures queued so far, so an
  // earlier call could return too soon. With no pictures it returns at once.
  void WaitForAll() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_ended == m_items.size(); });
  }

  // Meant for after WaitForAll, when each item's status is final; one failed or untried picture
  // makes it false.
  bool AllDone() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [id, watched] : m_items)
      if (watched.item->status != ConvertState::kDone) return false;
    return true;
  }

 private:
  struct Watched {
    BatchFileItem* item = nullptr;
    std::size_t line = 0;
    // The names the picture's results have when no other file holds them.
    std::vector<std::wstring> usualPaths;
    // Keeps Stop from completing a line a second time.
    bool ended = false;
  };

  // The pictures not started yet fail with the reason of the last service failure, marked as
  // not tried.
  void Stop(FailureReason reason) {
    m_stopReason = reason;
    // A picture whose task CancelTask does not cancel is left alone, and its own notice ends it.
    for (auto& [id, watched] : m_items)
      if (!watched.ended && m_manager.CancelTask(watched.item->taskId)) EndUntried(watched);
  }

  // Ends a picture that never ran, and counts it so that WaitForAll can finish. The caller must
  // hold m_lock, and m_stopReason must already be set, since the line quotes it.
  void EndUntried(Watched& watched) {
    watched.item->status = ConvertState::kFailed;
    m_lines.Complete(watched.line, FailedOutcome(FailureReasonText(m_stopReason)) + " (not tried)");
    watched.ended = true;
    ++m_ended;
  }

  OrderedLines& m_lines;
  ConvertTaskMgr& m_manager;
  ProgressReport m_progress;
  std::map<int, Watched> m_items;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::size_t m_ended = 0;
  ServiceFailureStreak m_streak;
  FailureReason m_stopReason = FailureReason::kNone;
};

}  // namespace

// Returns kExitOutputFailed before any other result once lines could not be written; otherwise a
// single rejected or failed picture is enough for kExitSomeNotRecognised.
int RunRecognize(const RecognizeOptions& options, std::FILE* out, std::FILE* err) {
  // Stops the program with the reason when the settings are unusable.
  GetAppSettings();
  if (options.credentialsFile.empty())
    return Refuse(err, "no cloud account: pass --credentials FILE");
  CloudCredentials credentials;
  std::string reason;
  if (!ReadCredentialsFile(options.credentialsFile, credentials, reason))
    return Refuse(err, reason);

  FormAppGlobals(GetModuleFolder());
  RemoveStaleTempPictures(TempJpegFolder());
  g_formatType = options.formatType;
  if (!options.outFolder.empty()) {
    std::error_code error;
    // The error of the creation is not looked at; whether a folder stands there afterwards
    // decides.
    fs::create_directories(options.outFolder, error);
    if (!fs::is_directory(options.outFolder, error))
      return Refuse(err, "cannot create the output folder " + options.outFolder);
    g_useCustomOutputFolder = true;
    g_customOutputFolder = AnsiToWide(options.outFolder.c_str());
    // Kept with a trailing slash: "out" becomes "out/".
    if (!g_customOutputFolder.ends_with(L'/')) g_customOutputFolder += L'/';
  }

  // The current policy is read and written back with one field changed, so its other limits stay
  // as they were.
  RetryPolicy retry = GetRetryPolicy();
  retry.perPicture = std::chrono::seconds(options.retryForSeconds);
  SetRetryPolicy(retry);
  HttpGlobalInit();
  OcrSignIn(credentials.userName, credentials.password, credentials.domainName,
            credentials.region);
  // Sign-in success is judged by the token: an empty one means failure, and the HTTP layer is
  // closed again before the refusal.
  if (g_ocrClient.token().empty()) {
    HttpGlobalCleanup();
    return Refuse(err, "cannot sign in with the account in " + options.credentialsFile + ": " +
                           FailureReasonText(g_ocrClient.token_failure()));
  }

  bool rejected = false;
  OrderedLines lines(out);
  std::vector<Picture> pictures;
  // All arguments are collected before the first job is queued, so line numbers follow the input
  // order whatever the workers do.
  for (const std::string& arg : options.paths) CollectPictures(arg, lines, pictures, rejected);

  // A list, because BatchWatch keeps pointers to the items and a vector would move them as it
  // grows. It is declared outside the block below, so the items outlive the manager and the watch.
  std::list<BatchFileItem> items;
  ResultNames results;
  // All input pictures are made known before the first result name is claimed.
  for (const Picture& picture : pictures) results.Keep(picture.path);
  bool allDone = true;
  {
    ConvertTaskMgr manager(options.jobs);
    BatchWatch watch(lines, manager, err);
    // The handler refers to watch, so it is set before the first job is queued and removed before
    // the block ends.
    GetConverCtrl().SetStatusHandler([&watch](ConvertNotice& notice) { watch.OnNotice(notice); });
    g_convertTaskMgr = &manager;
    for (const Picture& picture : pictures) {
      BatchFileItem& item = items.emplace_back();
      item.id = NextBatchItemId();
      item.fileName = FileNameOf(picture.path);
      item.fullPath = picture.path;
      item.resultKinds = options.resultKinds;
      item.language = options.language;
      item.pageLimit = options.pageLimit;
      const std::wstring folder = g_useCustomOutputFolder ? g_customOutputFolder : FolderOf(picture.path);
      std::vector<int> firstCandidates;
      // Claims one name per result kind, in the same order Queue uses for the usual paths.
      for (const ResultKind kind : options.resultKinds)
        firstCandidates.push_back(results.Claim(folder, item.fileName, ResultExtension(kind)).candidate);
      watch.Queue(item, picture.line, folder, firstCandidates);
    }
    // Nothing below may run earlier: the items' statuses, the global pointer and the handler are
    // in use until the last picture has ended.
    watch.WaitForAll();
    allDone = watch.AllDone();
    g_convertTaskMgr = nullptr;
    GetConverCtrl().SetStatusHandler(nullptr);
  }
  // The manager has been destroyed at the end of the block, before the HTTP layer its jobs use is
  // closed.
  HttpGlobalCleanup();
  if (const std::string problem = lines.WriteError(); !problem.empty()) {
    std::fprintf(err, "pelornocr: cannot write the result lines: %s\n", problem.c_str());
    return kExitOutputFailed;
  }
  return !rejected && allDone ? kExitAllRecognised : kExitSomeNotRecognised;
}
