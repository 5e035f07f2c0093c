/*
 * Holds the pictures of the batch list and decides what may happen to each from its status. Add
 * checks files and builds items, StartAll and Queueable tell the caller what to queue, and Apply
 * turns a job's notice into the change for one row. The waiting and running states are set outside
 * the list; here items become done, failed or, when a streak of service failures puts them back,
 * not started. Pointers handed out stay valid until Remove or Clear destroys the item.
 */
#include "client/tasks/batch_list.h"

#include "client/app/file_utils.h"
#include "client/imaging/picture_format.h"
#include "kit/image/header_size.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

// Empty when the header gives no size; the picture is listed all the same.
std::wstring PictureSizeText(const std::wstring& path) {
  const std::optional<PixelSize> size = ReadHeaderSize(WideToAnsi(path), ImageFormatFromExtension(path));
  return size ? std::to_wstring(size->width) + L"*" + std::to_wstring(size->height) : std::wstring();
}

}  // namespace

std::unique_ptr<BatchFileItem> MakeBatchFileItem(const std::wstring& path) {
  auto item = std::make_unique<BatchFileItem>();
  item->id = NextBatchItemId();
  item->sizeText = FormatSizeText(GetFileSizeBytes(path));
  item->fileName = FileNameOf(path);
  item->fullPath = path;
  item->pictureSizeText = PictureSizeText(path);
  item->status = ConvertState::kNotStarted;
  return item;
}

BatchFileItem* BatchList::Find(int id) const {
  const auto found = m_items.find(id);
  return found == m_items.end() ? nullptr : found->second.get();
}

BatchAddOutcome BatchList::Add(const std::vector<std::wstring>& paths, std::size_t folderPictures) {
  BatchAddOutcome outcome;
  std::vector<std::unique_ptr<BatchFileItem>> kept;
  for (const std::wstring& path : paths) {
    const PictureCheck check = CheckPictureFile(path);
    if (check == PictureCheck::kOk) kept.push_back(MakeBatchFileItem(path));
    else outcome.rejected.push_back({FileNameOf(path), check});
  }
  if (kept.empty()) return outcome;
  // Tested after the files are checked, so a full list still reports the rejected ones.
  if (m_items.size() >= kMaxBatchItems) {
    outcome.full = true;
    return outcome;
  }
  // The list has room and kept is not empty, so at least one item goes in; the folder report below
  // relies on that for front and back. With 98 items listed and 5 kept, 2 are added and the other
  // 3 are destroyed with kept.
  for (std::unique_ptr<BatchFileItem>& item : kept) {
    if (m_items.size() >= kMaxBatchItems) break;
    item->rowNumber = m_nextRowNumber++;
    // The pointer survives the move below, as the map's unique_ptr takes over the same object.
    outcome.added.push_back(item.get());
    const int id = item->id;
    m_items.emplace(id, std::move(item));
  }
  // A folder cut short says how many pictures it held and which were added.
  if (folderPictures > 0 && (folderPictures > paths.size() || outcome.added.size() < kept.size()))
    outcome.folderCut = BatchAddOutcome::FolderCut{folderPictures, outcome.added.size(),
                                                   outcome.added.front()->fileName, outcome.added.back()->fileName};
  else
    outcome.full = m_items.size() >= kMaxBatchItems;
  return outcome;
}

void BatchList::Clear() {
  m_items.clear();
  m_nextRowNumber = 1;
}

bool BatchList::Remove(int id) {
  BatchFileItem* item = Find(id);
  if (!item) return false;
  const ConvertState status = item->status;
  // A failed item is removed like a finished one; a running one never is.
  bool remove = status == ConvertState::kNotStarted || status == ConvertState::kDone || status == ConvertState::kFailed;
  // The job refers to the item, so it must be cancelled before the item is erased; if that fails,
  // the item stays.
  if (status == ConvertState::kWaiting) remove = m_cancelJob(item->taskId);
  if (remove) m_items.erase(id);
  // Numbers are not reused while items remain: after row 2 of 3 is removed, the next picture gets
  // 4.
  if (m_items.empty()) m_nextRowNumber = 1;
  return remove;
}

// Queues nothing itself; the caller acts on the answer. Two done items and a running one give
// kNothing, a done and a failed one give kQueue.
BatchStart BatchList::StartAll() {
  if (m_items.empty()) return BatchStart::kNothing;
  m_streak.Reset();
  bool allDone = true, anyToQueue = false;
  for (const auto& [id, item] : m_items) {
    allDone = allDone && item->status == ConvertState::kDone;
    anyToQueue = anyToQueue || MayQueue(*item);
  }
  if (allDone) return BatchStart::kAllDone;
  return anyToQueue ? BatchStart::kQueue : BatchStart::kNothing;
}

std::vector<BatchFileItem*> BatchList::Queueable() const {
  std::vector<BatchFileItem*> items;
  for (const auto& [id, item] : m_items)
    if (MayQueue(*item)) items.push_back(item.get());
  return items;
}

std::optional<BatchRowChange> BatchList::Apply(ConvertState code, const ConvertStatus& status) {
  BatchFileItem* item = Find(status.itemId);
  if (!item) return std::nullopt;
  BatchRowChange change;
  change.state = code;
  switch (code) {
    case ConvertState::kRunning:
      // Only the first running notice asks for the running look; later ones just move the
      // progress, until a done or failed notice clears the flag. With 3 of 8 pages done, progress
      // is 300 / 8 = 37. The item's status is left alone, since ConvertTask::Start has set it.
      change.runningLook = !m_runningRowShown;
      m_runningRowShown = true;
      // A document's row follows its pages.
      change.progress = status.pages > 1 ? status.pagesDone * 100 / status.pages : status.progress;
      return change;
    case ConvertState::kDone:
      // "打开文件" opens the file actually written, which may bear a free name.
      item->outputPath = status.resultPath;
      item->status = code;
      change.firstFrameOnly = status.firstFrameOnly;
      change.progress = 100;
      m_runningRowShown = false;
      m_streak.Ended(FailureReason::kNone);
      return change;
    case ConvertState::kFailed:
      item->status = code;
      change.failure = status.failure;
      change.writeError = status.writeError;
      m_runningRowShown = false;
      // serviceGone is set even if no item was waiting, so its presence, not its length, reports
      // the streak.
      if (m_streak.Ended(status.failure)) change.serviceGone = PutBackWaiting();
      return change;
    default:
      return std::nullopt;
  }
}

std::vector<BatchFileItem*> BatchList::PutBackWaiting() {
  std::vector<BatchFileItem*> untried;
  for (auto& [id, item] : m_items) {
    // An item whose job can no longer be cancelled keeps its status and is left to that job.
    if (item->status != ConvertState::kWaiting || !m_cancelJob(item->taskId)) continue;
    item->status = ConvertState::kNotStarted;
    untried.push_back(item.get());
  }
  return untried;
}

BatchProgress BatchList::Progress() const {
  BatchProgress progress;
  progress.total = m_items.size();
  bool oneFolder = true;
  for (const auto& [id, item] : m_items) {
    // Read once, because a worker thread may change it: each item is then counted under one state.
    const ConvertState status = item->status;
    if (status == ConvertState::kWaiting || status == ConvertState::kRunning) ++progress.pending;
    if (status == ConvertState::kFailed) ++progress.failed;
    if (status != ConvertState::kDone) continue;
    ++progress.done;
    const std::wstring folder = FolderOf(item->outputPath);
    if (!progress.resultFolder) progress.resultFolder = folder;
    oneFolder = oneFolder && *progress.resultFolder == folder;
  }
  // Results in folders A, A and B leave no common folder.
  if (!oneFolder) progress.resultFolder.reset();
  return progress;
}

std::wstring BatchProgressText(const BatchProgress& progress) {
  // Failures count as ended: 3 done and 1 failed of 10, with others pending, read "已完成 4 / 10".
  const std::size_t ended = progress.done + progress.failed;
  if (progress.total == 0 || (ended == 0 && progress.pending == 0)) return L"";
  std::wstring text = L"已完成 " + std::to_wstring(ended) + L" / " + std::to_wstring(progress.total);
  if (progress.pending > 0) return text;
  text += L"：成功 " + std::to_wstring(progress.done) + L" 张，失败 " + std::to_wstring(progress.failed) + L" 张";
  if (progress.done == 0) return text;
  return text + (progress.resultFolder ? L"，文本保存在 " + *progress.resultFolder : L"，文本保存在各图片所在的文件夹");
}
