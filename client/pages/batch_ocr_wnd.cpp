#include "client/pages/batch_ocr_wnd.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "client/app/file_utils.h"
#include "client/pages/batch_items.h"
#include "client/pages/failure_messages.h"
#include "client/tasks/chosen_language.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/tasks/picture_check.h"
#include "client/ui/file_choosers.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/picture_messages.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/spawn.h"

namespace {

// A job's notice, handed to the page with a blocking send (lParam: the ConvertNotice).
constexpr UINT UM_BATCH_NOTICE = WM_USER + 0x104;
// Posted by the page to itself: the service failed several pictures in a row.
constexpr UINT UM_BATCH_SERVICE_GONE = WM_USER + 0x106;
// Service failures in a row after which the pictures still waiting are not tried.
constexpr int kServiceFailuresToStop = 3;
constexpr wchar_t kChooseOtherFolder[] = L"请选择其他文件夹后点击“重新识别”。";

bool CanBeQueued(const BatchFileItem& item) { return item.status == NotStarted || item.status == Failed; }

}  // namespace

BatchOCRWnd::BatchOCRWnd(HWND mainWnd, std::function<bool()> canRecognise)
    : m_mainWnd(mainWnd), m_canRecognise(std::move(canRecognise)), m_listNotify(*this) {
  AddVirtualWnd(L"BatchOCR_ListWnd", &m_listNotify);
}

BatchOCRWnd::~BatchOCRWnd() {
  GetConverCtrl().SetStatusHandler(nullptr);
  if (g_convertTaskMgr) {
    for (const auto& [id, item] : batchItems)
      if (item->status == Waiting) g_convertTaskMgr->CancelTask(item->taskId);
    while (g_convertTaskMgr->PendingCount() > 0)
      WaitServingMessages([] { return g_convertTaskMgr->PendingCount() == 0; }, std::chrono::seconds(1));
  }
  batchItems.clear();
  rowNumber = 1;
  runningRowShown = false;
}

void BatchOCRWnd::InitWindow() {
  m_selectPicBtn = m_PaintManager.FindControl<CButtonUI>(L"batchselectpicbtn");
  m_list = m_PaintManager.FindControl<CListUI>(L"BatchOCR_List");
  rowNumber = 1;
  if (m_list) {
    m_list->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemhotbkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemselectedbkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemlinecolor", L"#FFF9F9FA");
    m_list->SetVisible(false);
  }
  std::string rowTemplate;
  if (m_PaintManager.ReadResource(L"listItem.xml", rowTemplate)) m_rowTemplate = Utf8ToWide(rowTemplate);

  m_noticeWnd = m_hWnd;
  GetConverCtrl().SetStatusHandler([this](ConvertNotice& notice) { OnConvertNotice(notice); });
}

LRESULT BatchOCRWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_BATCH_NOTICE) {
    const auto* notice = reinterpret_cast<const ConvertNotice*>(lParam);
    if (notice->status) ApplyNotice(notice->code, *notice->status);
    return 0;
  }
  if (uMsg == UM_BATCH_SERVICE_GONE) {
    TellServiceGone();
    return 0;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void BatchOCRWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"addfilebtn" || name == L"batchselectpicbtn") {
    std::vector<std::wstring> paths;
    if (ChoosePictureFiles(m_hWnd, paths)) AddFiles(paths);
  } else if (name == L"addfolderbtn") {
    std::wstring folder;
    std::vector<std::wstring> paths;
    if (ChooseFolder(m_hWnd, folder)) AddFolder(folder);
  } else if (name == L"txtresultradio") {
    m_resultKind = ResultKind::kText;
  } else if (name == L"pdfresultradio") {
    m_resultKind = ResultKind::kPdf;
  } else if (name == L"clearlistbtn") {
    if (g_convertTaskMgr && g_convertTaskMgr->PendingCount() != 0) ShowTaskRunningMessage(m_mainWnd);
    else ClearList();
  }
}

void BatchOCRWnd::AddFiles(const std::vector<std::wstring>& paths) { AddPictures(paths, 0); }

void BatchOCRWnd::AddFolder(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  const std::size_t found = ScanFolderForPictures(folder, paths, kMaxBatchItems);
  if (found == 0) ShowNoPicturesInFolderMessage(m_hWnd);
  else AddPictures(paths, found);
}

std::size_t BatchOCRWnd::AddPictures(const std::vector<std::wstring>& paths, std::size_t folderPictures) {
  std::vector<std::unique_ptr<BatchFileItem>> kept;
  std::vector<RejectedFile> rejected;
  for (const std::wstring& path : paths) {
    const int check = CheckPictureFile(path);
    if (check == PictureOk) kept.push_back(MakeBatchFileItem(path));
    else rejected.push_back({FileNameOf(path), check});
  }
  ShowRejectedFilesMessage(m_hWnd, rejected);
  if (kept.empty()) return 0;
  if (batchItems.size() >= kMaxBatchItems) {
    ShowTooManyFilesMessage(m_mainWnd);
    return 0;
  }
  std::size_t added = 0;
  std::wstring firstAdded, lastAdded;
  for (std::unique_ptr<BatchFileItem>& item : kept) {
    if (batchItems.size() >= kMaxBatchItems) break;
    if (added++ == 0) firstAdded = item->fileName;
    lastAdded = item->fileName;
    const int id = item->id;
    batchItems.emplace(id, std::move(item));
  }
  ShowEmpty(false);
  SendMessage(m_mainWnd, UM_BATCH_START_ENABLE);
  BuildMissingRows();
  // A folder cut short says how many pictures it held and which were added.
  if (folderPictures > 0 && (folderPictures > paths.size() || added < kept.size()))
    ShowFolderCutMessage(m_mainWnd, folderPictures, added, firstAdded, lastAdded);
  else if (batchItems.size() >= kMaxBatchItems)
    ShowTooManyFilesMessage(m_mainWnd);
  return added;
}

void BatchOCRWnd::BuildMissingRows() {
  if (!m_list) return;
  for (auto& [id, item] : batchItems) {
    if (item->shown) continue;
    CListContainerElementUI* row = AppendBatchRow(*m_list, m_rowTemplate, *item, rowNumber);
    if (!row) continue;
    item->rowHandle = row->FindControlByName(L"file_id");
    item->shown = true;
    ++rowNumber;
  }
}

void BatchOCRWnd::ShowEmpty(bool empty) {
  if (m_selectPicBtn) m_selectPicBtn->SetVisible(empty);
  if (m_list) m_list->SetVisible(!empty);
}

void BatchOCRWnd::ClearList() {
  rowNumber = 1;
  if (m_list) m_list->RemoveAll();
  batchItems.clear();
  ShowEmpty(true);
  SendMessage(m_mainWnd, UM_BATCH_START_DISABLE);
}

void BatchOCRWnd::StartAll() {
  if (batchItems.empty()) return;
  m_serviceFailures = 0;
  bool allDone = true, anyToQueue = false;
  for (const auto& [id, item] : batchItems) {
    allDone = allDone && item->status == Done;
    anyToQueue = anyToQueue || CanBeQueued(*item);
  }
  if (allDone) {
    ShowListDoneMessage(m_hWnd);
    return;
  }
  if (!anyToQueue || !m_canRecognise()) return;
  for (auto& [id, item] : batchItems)
    if (CanBeQueued(*item)) Queue(*item);
}

void BatchOCRWnd::StartItem(BatchFileItem& item) {
  if (!CanBeQueued(item) || !m_canRecognise()) return;
  Queue(item);
}

void BatchOCRWnd::Queue(BatchFileItem& item) {
  if (!g_convertTaskMgr) return;
  item.language = ChosenRecognitionLanguage();
  item.resultKind = m_resultKind;
  item.taskId = g_convertTaskMgr->AddTask(item);
  if (CListContainerElementUI* row = RowOfItem(item)) SetRowMode(*row, RowWaiting);
}

void BatchOCRWnd::RemoveItem(BatchFileItem& item) {
  const int status = item.status;
  // A failed item is removed like a finished one; a running one never is.
  bool remove = status == NotStarted || status == Done || status == Failed;
  if (status == Waiting && g_convertTaskMgr) remove = g_convertTaskMgr->CancelTask(item.taskId);
  if (remove) {
    CListContainerElementUI* row = RowOfItem(item);
    batchItems.erase(item.id);
    if (row && m_list) m_list->Remove(row);
  }
  if (m_list && m_list->GetCount() == 0) {
    rowNumber = 1;
    ShowEmpty(true);
    SendMessage(m_mainWnd, UM_BATCH_START_DISABLE);
  }
}

void BatchOCRWnd::OpenFile(const std::wstring& path) {
  if (!OpenWithDefaultApp(path)) ShowOpenFailedMessage(m_hWnd);
}

BatchFileItem* BatchOCRWnd::ItemOf(CControlUI* sender) const {
  CListContainerElementUI* row = RowOf(sender);
  const std::optional<int> id = row ? RowItemId(*row) : std::nullopt;
  const auto found = id ? batchItems.find(*id) : batchItems.end();
  return found == batchItems.end() ? nullptr : found->second.get();
}

CListContainerElementUI* BatchOCRWnd::RowOfItem(const BatchFileItem& item) const {
  if (!item.shown) return nullptr;
  return RowOf(const_cast<CControlUI*>(static_cast<const CControlUI*>(item.rowHandle)));
}

void BatchOCRWnd::OnConvertNotice(ConvertNotice& notice) {
  SendMessage(m_noticeWnd, UM_BATCH_NOTICE, 0, reinterpret_cast<LPARAM>(&notice));
}

void BatchOCRWnd::ApplyNotice(ConvertState code, const ConvertStatus& status) {
  const auto found = batchItems.find(status.itemId);
  if (found == batchItems.end() || found->second->rowHandle != status.rowHandle) return;
  BatchFileItem& item = *found->second;
  CListContainerElementUI* row = RowOfItem(item);
  if (!row) return;
  switch (code) {
    case Running:
      if (!runningRowShown) {
        SetRowMode(*row, RowRunning);
        runningRowShown = true;
      }
      // A document's row follows its pages.
      SetRowProgress(*row, status.pages > 1 ? status.pagesDone * 100 / status.pages : status.progress);
      break;
    case Done:
      // "打开文件" opens the file actually written, which may bear a free name.
      item.outputPath = status.resultPath;
      SetRowMode(*row, RowDone);
      if (status.firstFrameOnly) SetRowFirstFrameOnly(*row);
      SetRowProgress(*row, 100);
      item.status = code;
      runningRowShown = false;
      m_serviceFailures = 0;
      break;
    case Failed:
      SetRowMode(*row, RowFailed);
      SetRowFailure(*row, FailureShortText(status.failure),
                    status.failure == FailureReason::kResultNotWritable
                        ? SaveFailedMessage(FolderOf(item.outputPath), status.writeError) + kChooseOtherFolder
                        : FailureMessage(status.failure));
      SetRowProgress(*row, 0);
      item.status = code;
      runningRowShown = false;
      CountServiceFailure(status.failure);
      break;
    default:
      break;
  }
}

void BatchOCRWnd::CountServiceFailure(FailureReason failure) {
  if (!IsServiceFailure(failure)) {
    m_serviceFailures = 0;
    return;
  }
  if (++m_serviceFailures < kServiceFailuresToStop) return;
  // The service is gone: the pictures still waiting are not tried, and the page says so once.
  m_serviceFailures = 0;
  m_untried = 0;
  for (auto& [id, item] : batchItems) {
    if (item->status != Waiting || !g_convertTaskMgr || !g_convertTaskMgr->CancelTask(item->taskId)) continue;
    item->status = NotStarted;
    if (CListContainerElementUI* row = RowOfItem(*item)) SetRowMode(*row, RowNotStarted);
    ++m_untried;
  }
  m_serviceGone = failure;
  PostMessage(m_hWnd, UM_BATCH_SERVICE_GONE);
}

void BatchOCRWnd::TellServiceGone() {
  std::wstring text = FailureMessage(m_serviceGone);
  if (m_untried > 0)
    text += L"其余" + std::to_wstring(m_untried) + L"张图片未识别，问题解决后请点击“开始识别”继续。";
  ShowMessage(m_mainWnd, L"", text);
}
