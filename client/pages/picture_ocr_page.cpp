/*
 * Drives a page that shows one picture and recognises its text. The interface thread owns the
 * controls and the state; worker threads decode or recognise and hand back their result.
 * RunRecognition starts a worker, whose outcome returns through HandleMessage to ApplyOutcome, and
 * a failure is then told from a posted message by TellFailure. Two checks decide whether an
 * outcome still counts: the cancel flag it was started with and the picture generation. InitWindow
 * must run first, as the mode and zoom methods use the view without a check.
 */
#include "client/pages/picture_ocr_page.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "client/app/app_globals.h"
#include "client/app/private_files.h"
#include "client/app/user_choices.h"
#include "client/pages/failure_messages.h"
#include "client/tasks/own_results.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/picture_messages.h"
#include "kit/ui/clipboard.h"
#include "kit/win/encoding.h"

namespace {
// Threads of the pages still running; the threads keep it.
std::atomic<int> g_pageThreadsRunning{0};
}  // namespace

int PageThreadsRunning() { return g_pageThreadsRunning; }

namespace {

// The worker's outcome, handed to the page with a blocking send (lParam: the outcome).
constexpr UINT UM_PAGE_OUTCOME = WM_USER + 0x102;
// Posted by the page to itself: tell the failure of the latest outcome.
constexpr UINT UM_PAGE_TELL_FAILURE = WM_USER + 0x105;

constexpr wchar_t kKeptText[] = L"识别的文字仍在页面上，请选择其他文件夹保存。";

// Left, top, right and bottom in the page: 528 wide and 451 high, so it ends at 549 and 474.
constexpr RECT kViewRect{21, 23, 21 + 528, 23 + 451};
constexpr int kZoomStep = 160;

void SetVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

void SetEnabled(CControlUI* control, bool enabled) {
  if (control) control->SetEnabled(enabled);
}

// Lives on the worker's stack, which is sound because the send blocks until the page has handled
// it. The cancel pointer is compared as an identity and not followed.
struct OutcomeMessage {
  std::uint64_t generation;
  const CancelFlag* cancel;
  SingleRecognitionOutcome outcome;
};

}  // namespace

void PictureOcrPage::InitWindow() {
  m_emptyControl = m_PaintManager.FindControl<CControlUI>(m_kind.emptyControl);
  m_imageToolbar = m_PaintManager.FindControl<CHorizontalLayoutUI>(L"imagetoolbar");
  m_moveBtn = m_PaintManager.FindControl<CButtonUI>(L"movebtn");
  m_cutBtn = m_PaintManager.FindControl<CButtonUI>(L"cutbtn");
  m_waitOcr = m_PaintManager.FindControl<CControlUI>(L"waitocr");
  m_convertingGif = m_PaintManager.FindControl<CGifAnimUI>(L"covertinggif");
  m_textArea = m_PaintManager.FindControl<CRichEditUI>(L"ocrtextarea");
  m_cancelBtn = m_PaintManager.FindControl<CButtonUI>(L"cancelocrbtn");
  m_copyBtn = m_PaintManager.FindControl<CButtonUI>(L"copyresultbtn");
  // The enabled mode button is the one that can be switched to; the page starts in move mode.
  SetEnabled(m_moveBtn, false);
  SetEnabled(m_cutBtn, true);

  m_view = std::make_unique<SingleOCRView>();
  m_view->Create(m_hWnd, L"SingleOCRView", UI_WNDSTYLE_CHILD, 0, kViewRect.left, kViewRect.top, kViewRect.Width(),
                 kViewRect.Height());
  ::ShowWindow(*m_view, SW_HIDE);

  // Both buttons lie within the view's rectangle: this one spans 363 to 455 and the delete button
  // 465 to 537, left of the view's edge at 549.
  m_uploadBtn = std::make_unique<UploadBtn>([this] { OnUpload(); });
  m_uploadBtn->Create(m_hWnd, L"UploadBtn", UI_WNDSTYLE_CHILD, 0, 363, 32, 92, 30);
  m_deleteBtn = std::make_unique<DeleteBtn>([this] { ResetPage(); });
  m_deleteBtn->Create(m_hWnd, L"DeleteBtn", UI_WNDSTYLE_CHILD, 0, 465, 32, 72, 30);

  ShowPicture(false);
}

LRESULT PictureOcrPage::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_PAGE_OUTCOME) {
    const auto* message = reinterpret_cast<const OutcomeMessage*>(lParam);
    // A cancelled recognition left the page when it was called off.
    if (message->cancel != m_cancel.get()) return 0;
    // The recognition is ended before the outcome is applied, because ShowFloatButtons asks the
    // state which buttons to enable.
    m_cancel.reset();
    m_state.EndRecognition();
    // If the recognition began at generation 4 and the picture has changed since, the page is at 5
    // or more and the text is dropped.
    if (message->generation == m_pictureGeneration) ApplyOutcome(message->outcome);
    else ShowFloatButtons();  // the outcome of an earlier picture is not shown
    return 0;
  }
  if (uMsg == UM_PAGE_TELL_FAILURE) {
    TellFailure();
    return 0;
  }
  // A size message can come before InitWindow has made the view. The message still goes on to the
  // base class.
  if (uMsg == WM_SIZE && m_view && IsWindow(*m_view))
    MoveWindow(*m_view, kViewRect.left, kViewRect.top, kViewRect.Width(), kViewRect.Height(), true);
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void PictureOcrPage::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"adaptationbtn") {
    // Fitting and zooming do nothing in cut mode.
    if (!m_state.Cutting()) m_view->Canvas().FitToWidth();
  } else if (name == L"movebtn") {
    EnterMoveMode();
  } else if (name == L"cutbtn") {
    EnterCutMode();
  } else if (name == L"zoominbtn") {
    if (!m_state.Cutting()) m_view->Canvas().Zoom(kZoomStep);
  } else if (name == L"zoomoutbtn") {
    if (!m_state.Cutting()) m_view->Canvas().Zoom(-kZoomStep);
  } else if (name == L"cancelocrbtn") {
    CancelRecognition();
  } else if (name == L"copyresultbtn") {
    if (m_textArea) SetClipboardText(m_textArea->GetText());
  }
}

// The state's value is the offset from the kind's first message, so the enum and the message ids
// must keep the same order.
void PictureOcrPage::NotifyState(ConvertButtonState state) const {
  SendMessage(m_mainWnd, m_kind.stateNoPicture + static_cast<UINT>(state));
}

// Clears the result area in both cases, so it also serves to end the busy look. It changes
// visibility alone, not the state or the loaded picture.
void PictureOcrPage::ShowPicture(bool hasPicture) {
  SetVisible(m_waitOcr, true);
  SetVisible(m_convertingGif, false);
  SetVisible(m_cancelBtn, false);
  SetVisible(m_textArea, false);
  SetVisible(m_copyBtn, false);
  if (m_view) ::ShowWindow(*m_view, hasPicture ? SW_SHOW : SW_HIDE);
  SetVisible(m_imageToolbar, hasPicture);
  SetVisible(m_emptyControl, !hasPicture);
  for (FloatButtonWnd* button : {static_cast<FloatButtonWnd*>(m_uploadBtn.get()), static_cast<FloatButtonWnd*>(m_deleteBtn.get())})
    if (button) ::ShowWindow(*button, hasPicture ? SW_SHOW : SW_HIDE);
}

void PictureOcrPage::ShowFloatButtons() {
  const bool enabled = m_state.ButtonsEnabled();
  if (m_uploadBtn) m_uploadBtn->SetButtonEnabled(enabled);
  if (m_deleteBtn) m_deleteBtn->SetButtonEnabled(enabled);
}

void PictureOcrPage::ShowLoadedPicture() {
  // Outcomes of recognitions started before this point no longer match.
  ++m_pictureGeneration;
  if (m_state.Cutting()) EnterMoveMode();
  m_state.ShowPicture();
  ShowPicture(true);
  ShowFloatButtons();
  NotifyState(ConvertButtonState::Ready);
}

void PictureOcrPage::EnterMoveMode() {
  m_state.Move();
  ShowMode(false);
}

void PictureOcrPage::EnterCutMode() {
  if (m_state.Cut()) ShowMode(true);
}

// Going back to move mode also drops the selection; entering cut mode leaves the view's selection
// alone.
void PictureOcrPage::ShowMode(bool cut) {
  SetVisible(m_waitOcr, true);
  SetVisible(m_textArea, false);
  SetVisible(m_copyBtn, false);
  SetEnabled(m_moveBtn, cut);
  SetEnabled(m_cutBtn, !cut);
  if (cut) {
    m_view->SetCutMode();
  } else {
    m_view->SetMoveMode();
    m_view->ClearSelection();
  }
  NotifyState(ConvertButtonState::Ready);
}

// The order matters at the end: EnterMoveMode reports Ready, so NoPicture has to be sent after it
// or the main window would offer to convert a picture that is gone.
void PictureOcrPage::ResetPage() {
  ++m_pictureGeneration;
  ShowPicture(false);
  ForgetPicture();
  m_state.ForgetPicture();
  EnterMoveMode();
  NotifyState(ConvertButtonState::NoPicture);
}

void PictureOcrPage::SaveCut(const std::wstring& cutPath) {
  // Never an earlier cut: the file is written afresh from this picture or the job fails.
  std::error_code error;
  // With an error code passed in, a missing earlier file neither throws nor stops the save.
  std::filesystem::remove(WideToAnsi(cutPath), error);
  m_view->SaveSelection(cutPath);
  MakePrivateFile(cutPath);
}

void PictureOcrPage::RunRecognition(
    const ResultTarget& target,
    std::function<SingleRecognitionOutcome(CancelFlag&, const std::function<void()>&)> recognise) {
  if (!m_state.StartRecognition()) return;
  m_target = target;
  ShowFloatButtons();
  SetVisible(m_waitOcr, false);
  SetVisible(m_convertingGif, true);
  SetVisible(m_cancelBtn, true);
  NotifyState(ConvertButtonState::Recognising);
  m_cancel = std::make_shared<CancelFlag>();
  // Counted before the thread starts, so PageThreadsRunning has no moment in which it misses the
  // new thread.
  ++g_pageThreadsRunning;
  // The thread captures copies and shared pointers, not the page itself, so its flag and mutex
  // stay alive as long as it needs them.
  std::thread([page = m_hWnd, generation = m_pictureGeneration, cancel = m_cancel, turn = m_workerTurn,
               recognise = std::move(recognise), mainWnd = m_mainWnd, retrying = m_kind.stateRetrying] {
    OutcomeMessage message{generation, cancel.get(), {}};
    {
      // The lock ends before the send below, so the next recognition need not wait until the
      // interface thread has handled this outcome.
      std::lock_guard lock(*turn);
      message.outcome = recognise(*cancel, [mainWnd, retrying] { PostMessage(mainWnd, retrying); });
    }
    SendMessage(page, UM_PAGE_OUTCOME, 0, reinterpret_cast<LPARAM>(&message));
    --g_pageThreadsRunning;
  }).detach();
}

void PictureOcrPage::CancelRecognition() {
  // Cancel answers false when the recognition already has its text; the page then stays as it is
  // and waits for the outcome.
  if (!m_state.Recognising() || !m_cancel || !m_cancel->Cancel()) return;
  // With the flag let go, the late outcome no longer matches in HandleMessage. The worker holds
  // its own reference, so a new flag cannot get the same address meanwhile.
  m_cancel.reset();
  m_state.EndRecognition();
  ShowPicture(true);
  ShowFloatButtons();
  NotifyState(ConvertButtonState::Ready);
}

ViewPicture PictureOcrPage::DecodeWhileBusy(const std::wstring& path, int page) {
  struct Decoding {
    std::atomic<bool> done{false};
    ViewPicture picture;
  };
  // Shared with the thread, so it lasts until both sides have let go of it.
  auto decoding = std::make_shared<Decoding>();
  // Remembered because the page may be showing a text, with the waiting picture hidden, and must
  // look the same afterwards.
  const bool waitShown = m_waitOcr && m_waitOcr->IsVisible();
  const bool gifShown = m_convertingGif && m_convertingGif->IsVisible();
  m_state.StartWork(PageWork::kLoading);
  SetVisible(m_waitOcr, false);
  SetVisible(m_convertingGif, true);
  // Messages are served during the wait, so a click on the empty page could otherwise ask for
  // another picture.
  SetEnabled(m_emptyControl, false);
  ShowFloatButtons();
  ++g_pageThreadsRunning;
  std::thread([decoding, path, page] {
    decoding->picture = DecodeForView(path, page);
    // Set after the picture is stored: whoever sees the atomic flag true also sees the finished
    // picture.
    decoding->done = true;
    --g_pageThreadsRunning;
  }).detach();
  WaitServingMessages([&decoding] { return decoding->done.load(); }, std::chrono::hours(1));
  SetVisible(m_waitOcr, waitShown);
  SetVisible(m_convertingGif, gifShown);
  SetEnabled(m_emptyControl, true);
  m_state.EndWork();
  ShowFloatButtons();
  return std::move(decoding->picture);
}

void PictureOcrPage::ApplyOutcome(const SingleRecognitionOutcome& outcome) {
  // Recognised and saved are separate questions: a recognised text is shown and copied even if the
  // outcome also carries a failure, and the state sent below then stays Ready.
  if (outcome.Recognised()) {
    m_resultPath = outcome.resultPath;
    ShowResult(outcome.text);
    if (ReadUserChoices(g_configPath).copyAfterRecognition) SetClipboardText(outcome.text);
  } else {
    // Only the result area resets: the picture stays for another try.
    ShowPicture(true);
    ShowFloatButtons();
  }
  // A text that is not saved is never shown as saved.
  NotifyState(outcome.failure == FailureReason::kNone ? ConvertButtonState::Done : ConvertButtonState::Ready);
  if (outcome.failure == FailureReason::kNone) return;
  // Told once the worker has gone on, so a dialog left open holds no recognition.
  m_told = outcome;
  PostMessage(m_hWnd, UM_PAGE_TELL_FAILURE);
}

void PictureOcrPage::TellFailure() {
  // Taken out of the member before a dialog opens, since the dialog serves messages and a further
  // outcome could overwrite it.
  const SingleRecognitionOutcome outcome = std::move(m_told);
  m_told = {};
  if (outcome.failure != FailureReason::kResultNotWritable) {
    ShowMessage(m_hWnd, L"", FailureMessage(outcome.failure));
    return;
  }
  int error = outcome.writeError;
  std::wstring folder = m_target.folder;
  // Repeats until a write succeeds, the user declines or no folder is chosen. If D:\a fails and
  // the chosen D:\b fails too, the next question names D:\b with its own cause.
  while (ShowYesNoMessage(m_hWnd, L"", SaveFailedMessage(folder, error) + kKeptText, L"取消", L"选择文件夹") == DialogAnswer::kConfirm &&
         SendMessage(m_mainWnd, UM_CHOOSE_OUTPUT_FOLDER) != 0) {
    folder = g_customOutputFolder;
    const OwnResultWrite written = WriteOwnResult(folder, m_target.fileName, m_target.picture, outcome.fileText);
    // A path means the text was written; the page then has a result file and reports Done.
    if (!written.path.empty()) {
      m_resultPath = written.path;
      NotifyState(ConvertButtonState::Done);
      return;
    }
    error = written.error;
  }
}

// Leaves the waiting picture alone, as RunRecognition has already hidden it.
void PictureOcrPage::ShowResult(const std::wstring& text) {
  if (m_textArea) m_textArea->SetText(text);
  SetVisible(m_convertingGif, false);
  SetVisible(m_cancelBtn, false);
  SetVisible(m_textArea, true);
  SetVisible(m_copyBtn, true);
  ShowFloatButtons();
}
