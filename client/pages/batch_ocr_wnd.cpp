/*
 * Runs the batch page: additions and clicks become items, rows and queued jobs, and job notices
 * become row looks. m_items holds the state and m_rows leads from an item's id to its row, so the
 * two have to be changed together. Jobs report from a worker thread; OnConvertNotice sends the
 * notice to the window, and ApplyNotice then works on items and rows in the interface thread.
 * InitWindow finds the controls and installs the status handler, which the destructor takes away
 * before it waits for the jobs.
 */
#include "client/pages/batch_ocr_wnd.h"

#include <chrono>
#include <utility>

#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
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
constexpr wchar_t kChooseOtherFolder[] = L"请选择其他文件夹后点击“重新识别”。";

constexpr std::pair<BatchOutput, const wchar_t*> kOutputOptions[] = {
    {BatchOutput::kText, L"txtresultradio"},
    {BatchOutput::kPdf, L"pdfresultradio"},
    {BatchOutput::kTextAndPdf, L"bothresultradio"},
};

// Given to m_items as its way to cancel a job; with no task manager it reports false.
bool CancelJob(int taskId) { return g_convertTaskMgr && g_convertTaskMgr->CancelTask(taskId); }

}  // namespace

BatchOCRWnd::BatchOCRWnd(HWND mainWnd, std::function<bool()> canRecognise)
    : m_mainWnd(mainWnd), m_canRecognise(std::move(canRecognise)), m_listNotify(*this), m_items(CancelJob) {
  AddVirtualWnd(L"BatchOCR_ListWnd", &m_listNotify);
}

BatchOCRWnd::~BatchOCRWnd() {
  // Taken away first, so that jobs ending during the wait below stop reporting to a page that is
  // being destroyed.
  GetConverCtrl().SetStatusHandler(nullptr);
  if (g_convertTaskMgr) {
    for (const auto& [id, item] : m_items.Items())
      if (item->status == ConvertState::kWaiting) g_convertTaskMgr->CancelTask(item->taskId);
    // The wait has to serve messages: a worker already inside OnConvertNotice is blocked in
    // SendMessage until this thread answers, and a plain wait would leave both stuck. Waiting jobs
    // were cancelled above, but a running one is waited for, in rounds of a second, however long
    // it takes.
    while (g_convertTaskMgr->PendingCount() > 0)
      WaitServingMessages([] { return g_convertTaskMgr->PendingCount() == 0; }, std::chrono::seconds(1));
  }
}

void BatchOCRWnd::InitWindow() {
  m_selectPicBtn = m_PaintManager.FindControl<CButtonUI>(L"batchselectpicbtn");
  m_list = m_PaintManager.FindControl<CListUI>(L"BatchOCR_List");
  m_progress = m_PaintManager.FindControl<CLabelUI>(L"batchprogress");
  if (m_list) {
    m_list->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemhotbkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemselectedbkcolor", L"#FFFFFFFF");
    m_list->SetAttribute(L"itemlinecolor", L"#FFF9F9FA");
    m_list->SetVisible(false);
  }
  std::string rowTemplate;
  if (m_PaintManager.ReadResource(L"listItem.xml", rowTemplate)) m_rowTemplate = Utf8ToWide(rowTemplate);

  // Shows the saved choice without writing it back; saving is left to ChooseOutput.
  ShowOutput(ReadUserChoices(g_configPath).batchOutput);
  m_noticeWnd = m_hWnd;
  // Installed last, because a notice may come as soon as the handler is there and needs
  // m_noticeWnd and the controls.
  GetConverCtrl().SetStatusHandler([this](ConvertNotice& notice) { OnConvertNotice(notice); });
}

LRESULT BatchOCRWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_BATCH_NOTICE) {
    // The notice belongs to the worker, which is held in SendMessage until this returns, so no
    // pointer to it may be kept.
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
  } else if (name == L"clearlistbtn") {
    // Pending jobs still refer to their items, so the list is not cleared until none is left.
    if (g_convertTaskMgr && g_convertTaskMgr->PendingCount() != 0) ShowTaskRunningMessage(m_mainWnd);
    else ClearList();
  }
  for (const auto& [output, option] : kOutputOptions)
    if (name == option) ChooseOutput(output);
}

void BatchOCRWnd::ShowOutput(BatchOutput output) {
  m_output = output;
  for (const auto& [shown, option] : kOutputOptions)
    if (auto* control = m_PaintManager.FindControl<COptionUI>(option); control && shown == output)
      control->Selected(true, false);
}

void BatchOCRWnd::ChooseOutput(BatchOutput output) {
  m_output = output;
  // A choice that cannot be saved still holds for this run.
  UserChoices choices = ReadUserChoices(g_configPath);
  // The other choices are written back as they were just read.
  choices.batchOutput = output;
  WriteUserChoices(g_configPath, choices);
}

void BatchOCRWnd::AddFiles(const std::vector<std::wstring>& paths) { ShowAdded(m_items.Add(paths)); }

void BatchOCRWnd::AddFolder(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  const std::size_t found = ScanFolderForPictures(folder, paths, kMaxBatchItems);
  if (found == 0) ShowNoPicturesInFolderMessage(m_hWnd);
  else ShowAdded(m_items.Add(paths, found));
}

void BatchOCRWnd::ShowAdded(const BatchAddOutcome& outcome) {
  ShowRejectedFilesMessage(m_hWnd, outcome.rejected);
  if (!outcome.added.empty()) {
    ShowEmpty(false);
    SendMessage(m_mainWnd, UM_BATCH_START_ENABLE);
    // Without a list or a built row the item stays in m_items with no entry in m_rows, so users of
    // RowOfItem have to allow for nullptr.
    for (BatchFileItem* item : outcome.added)
      if (CListContainerElementUI* row = m_list ? AppendBatchRow(*m_list, m_rowTemplate, *item, item->rowNumber) : nullptr)
        m_rows[item->id] = row;
    ShowProgress();
  }
  // The folder message goes before the plain "full" one, so a single addition never brings up
  // both.
  if (outcome.folderCut)
    ShowFolderCutMessage(m_mainWnd, outcome.folderCut->pictures, outcome.folderCut->added, outcome.folderCut->first,
                         outcome.folderCut->last);
  else if (outcome.full)
    ShowTooManyFilesMessage(m_mainWnd);
}

void BatchOCRWnd::ShowEmpty(bool empty) {
  if (m_selectPicBtn) m_selectPicBtn->SetVisible(empty);
  if (m_list) m_list->SetVisible(!empty);
}

void BatchOCRWnd::ShowProgress() {
  if (m_progress) m_progress->SetText(BatchProgressText(m_items.Progress()));
}

// Call only when no job is pending. m_rows holds plain pointers to the list's rows, so it is
// emptied along with them.
void BatchOCRWnd::ClearList() {
  if (m_list) m_list->RemoveAll();
  m_rows.clear();
  m_items.Clear();
  ShowEmpty(true);
  ShowProgress();
  SendMessage(m_mainWnd, UM_BATCH_START_DISABLE);
}

void BatchOCRWnd::StartAll() {
  switch (m_items.StartAll()) {
    case BatchStart::kNothing: return;
    case BatchStart::kAllDone: ShowListDoneMessage(m_hWnd); return;
    case BatchStart::kQueue: break;
  }
  // The sign-in gate is asked once for the whole run, and only after the list has turned out to
  // have something to queue.
  if (!m_canRecognise()) return;
  for (BatchFileItem* item : m_items.Queueable()) Queue(*item);
}

void BatchOCRWnd::StartItem(BatchFileItem& item) {
  // MayQueue is tested first, so an item that cannot be queued does not bring up the login window.
  if (!BatchList::MayQueue(item) || !m_canRecognise()) return;
  Queue(item);
}

void BatchOCRWnd::Queue(BatchFileItem& item) {
  if (!g_convertTaskMgr) return;
  // Language and result kinds go onto the item before AddTask, because a worker may take the job
  // at once. A later change of output on the page therefore leaves queued items alone.
  item.language = ChosenRecognitionLanguage();
  item.resultKinds = ResultKindsOf(m_output);
  item.taskId = g_convertTaskMgr->AddTask(item);
  // Setting this look after AddTask is still in time: a notice from a job already started waits in
  // SendMessage until this thread handles messages again.
  if (CListContainerElementUI* row = RowOfItem(item)) SetRowMode(*row, RowWaiting);
  ShowProgress();
}

void BatchOCRWnd::RemoveItem(BatchFileItem& item) {
  // Row and id are read first, because item may no longer exist once Remove has succeeded. When
  // Remove refuses, the row stays as well.
  CListContainerElementUI* row = RowOfItem(item);
  const int id = item.id;
  if (m_items.Remove(id)) {
    m_rows.erase(id);
    if (row && m_list) m_list->Remove(row);
    ShowProgress();
  }
  if (m_list && m_list->GetCount() == 0) {
    ShowEmpty(true);
    SendMessage(m_mainWnd, UM_BATCH_START_DISABLE);
  }
}

void BatchOCRWnd::OpenFile(const std::wstring& path) {
  if (!OpenWithDefaultApp(path)) ShowOpenFailedMessage(m_hWnd);
}

// Goes from the control up to its row, from the row's id label to a number and from there to the
// item; a miss at any step gives nullptr.
BatchFileItem* BatchOCRWnd::ItemOf(CControlUI* sender) const {
  CListContainerElementUI* row = RowOf(sender);
  const std::optional<int> id = row ? RowItemId(*row) : std::nullopt;
  return id ? m_items.Find(*id) : nullptr;
}

CListContainerElementUI* BatchOCRWnd::RowOfItem(const BatchFileItem& item) const {
  const auto found = m_rows.find(item.id);
  return found == m_rows.end() ? nullptr : found->second;
}

void BatchOCRWnd::OnConvertNotice(ConvertNotice& notice) {
  // A posted message would return at once, and the worker could drop the notice before it was
  // read.
  SendMessage(m_noticeWnd, UM_BATCH_NOTICE, 0, reinterpret_cast<LPARAM>(&notice));
}

void BatchOCRWnd::ApplyNotice(ConvertState code, const ConvertStatus& status) {
  BatchFileItem* item = m_items.Find(status.itemId);
  CListContainerElementUI* row = item ? RowOfItem(*item) : nullptr;
  // A notice for an item that has left the list, or has no row, ends here.
  if (!row) return;
  const std::optional<BatchRowChange> change = m_items.Apply(code, status);
  if (!change) return;
  switch (change->state) {
    case ConvertState::kRunning:
      // The look is set when Apply asks for it; other running notices just move the bar through
      // SetRowProgress below.
      if (change->runningLook) SetRowMode(*row, RowRunning);
      break;
    case ConvertState::kDone:
      SetRowMode(*row, RowDone);
      // Has to follow SetRowMode, which puts the standard done text back.
      if (change->firstFrameOnly) SetRowFirstFrameOnly(*row);
      break;
    default:
      SetRowMode(*row, RowFailed);
      // A result that could not be written names its folder and the write error and suggests
      // another folder; other failures use their general message.
      SetRowFailure(*row, FailureShortText(change->failure),
                    change->failure == FailureReason::kResultNotWritable
                        ? SaveFailedMessage(FolderOf(item->outputPath), change->writeError) + kChooseOtherFolder
                        : FailureMessage(change->failure));
      break;
  }
  SetRowProgress(*row, change->progress);
  if (change->serviceGone) ShowServiceGone(change->failure, *change->serviceGone);
  if (change->state != ConvertState::kRunning) ShowProgress();
}

void BatchOCRWnd::ShowServiceGone(FailureReason failure, const std::vector<BatchFileItem*>& untried) {
  // The pictures still waiting are not tried, and the page says so once.
  for (BatchFileItem* item : untried)
    if (CListContainerElementUI* row = RowOfItem(*item)) SetRowMode(*row, RowNotStarted);
  // The posted message carries no data, so the count and the reason are kept in members until
  // TellServiceGone reads them.
  m_untried = untried.size();
  m_serviceGone = failure;
  // Posted rather than shown here, because this runs inside the worker's SendMessage and an open
  // dialog would hold the worker until it was closed.
  PostMessage(m_hWnd, UM_BATCH_SERVICE_GONE);
}

void BatchOCRWnd::TellServiceGone() {
  std::wstring text = FailureMessage(m_serviceGone);
  if (m_untried > 0)
    text += L"其余" + std::to_wstring(m_untried) + L"张图片未识别，问题解决后请点击“开始识别”继续。";
  ShowMessage(m_mainWnd, L"", text);
}
