#include "client/pages/single_ocr_wnd.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "client/app/app_globals.h"
#include "client/pages/single_page_globals.h"
#include "client/tasks/picture_check.h"
#include "client/ui/file_choosers.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "kit/win/encoding.h"

SingleOCRWnd* g_singleOcrWnd = nullptr;
std::wstring g_singlePicturePath;
std::wstring g_singlePictureFolder;
std::wstring g_singleResultPath;
std::atomic<int> g_singleRecognitionsRunning{0};

namespace {

// The worker's outcome, handed to the page with a blocking send (lParam: the outcome).
constexpr UINT UM_SINGLE_OUTCOME = WM_USER + 0x102;

constexpr RECT kViewRect{21, 23, 21 + 528, 23 + 451};
constexpr int kZoomStep = 160;

bool PathExists(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(WideToUtf8(path), error);
}

void SetVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

void SetEnabled(CControlUI* control, bool enabled) {
  if (control) control->SetEnabled(enabled);
}

struct OutcomeMessage {
  std::uint64_t generation;
  SingleRecognitionOutcome outcome;
};

}  // namespace

SingleOCRWnd::~SingleOCRWnd() {
  if (g_singleOcrWnd == this) g_singleOcrWnd = nullptr;
}

void SingleOCRWnd::InitWindow() {
  m_selectPicBtn = m_PaintManager.FindControl<CButtonUI>(L"singleselectpicbtn");
  m_imageToolbar = m_PaintManager.FindControl<CHorizontalLayoutUI>(L"imagetoolbar");
  m_moveBtn = m_PaintManager.FindControl<CButtonUI>(L"movebtn");
  m_cutBtn = m_PaintManager.FindControl<CButtonUI>(L"cutbtn");
  m_waitOcr = m_PaintManager.FindControl<CControlUI>(L"waitocr");
  m_convertingGif = m_PaintManager.FindControl<CGifAnimUI>(L"covertinggif");
  m_textArea = m_PaintManager.FindControl<CRichEditUI>(L"ocrtextarea");
  SetEnabled(m_moveBtn, false);
  SetEnabled(m_cutBtn, true);

  m_view = std::make_unique<SingleOCRView>();
  m_view->Create(m_hWnd, L"SingleOCRView", UI_WNDSTYLE_CHILD, 0, kViewRect.left, kViewRect.top, kViewRect.Width(),
                 kViewRect.Height());
  ::ShowWindow(*m_view, SW_HIDE);

  m_uploadBtn = std::make_unique<UploadBtn>([this] { OpenPicture(ChoosePictureFile(m_hWnd)); });
  m_uploadBtn->Create(m_hWnd, L"UploadBtn", UI_WNDSTYLE_CHILD, 0, 363, 32, 92, 30);
  m_deleteBtn = std::make_unique<DeleteBtn>([this] { ResetPage(); });
  m_deleteBtn->Create(m_hWnd, L"DeleteBtn", UI_WNDSTYLE_CHILD, 0, 465, 32, 72, 30);

  ShowPicture(false);
  SetVisible(m_selectPicBtn, true);
  m_cutMode = false;
}

LRESULT SingleOCRWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == UM_SINGLE_OUTCOME) {
    const auto* message = reinterpret_cast<const OutcomeMessage*>(lParam);
    m_recognising = false;
    if (message->generation == m_pictureGeneration) ApplyOutcome(message->outcome);
    else SetFloatButtonsEnabled(true);  // the outcome of an earlier picture is not shown
    return 0;
  }
  if (uMsg == WM_SIZE && m_view && IsWindow(*m_view))
    MoveWindow(*m_view, kViewRect.left, kViewRect.top, kViewRect.Width(), kViewRect.Height(), true);
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void SingleOCRWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"singleselectpicbtn") {
    OpenPicture(ChoosePictureFile(m_hWnd));
  } else if (name == L"adaptationbtn") {
    if (!m_cutMode) m_view->Canvas().FitToWidth();
  } else if (name == L"movebtn") {
    EnterMoveMode();
  } else if (name == L"cutbtn") {
    EnterCutMode();
  } else if (name == L"zoominbtn") {
    if (!m_cutMode) m_view->Canvas().Zoom(kZoomStep);
  } else if (name == L"zoomoutbtn") {
    if (!m_cutMode) m_view->Canvas().Zoom(-kZoomStep);
  }
}

void SingleOCRWnd::Notify(UINT message) const { SendMessage(m_mainWnd, message); }

void SingleOCRWnd::ShowPicture(bool hasPicture) {
  SetVisible(m_waitOcr, true);
  SetVisible(m_convertingGif, false);
  SetVisible(m_textArea, false);
  if (m_view) ::ShowWindow(*m_view, hasPicture ? SW_SHOW : SW_HIDE);
  SetVisible(m_imageToolbar, hasPicture);
  SetVisible(m_selectPicBtn, !hasPicture);
  for (FloatButtonWnd* button : {static_cast<FloatButtonWnd*>(m_uploadBtn.get()), static_cast<FloatButtonWnd*>(m_deleteBtn.get())})
    if (button) ::ShowWindow(*button, hasPicture ? SW_SHOW : SW_HIDE);
}

void SingleOCRWnd::SetFloatButtonsEnabled(bool enabled) {
  if (m_uploadBtn) m_uploadBtn->SetButtonEnabled(enabled);
  if (m_deleteBtn) m_deleteBtn->SetButtonEnabled(enabled);
}

void SingleOCRWnd::OpenPicture(const std::wstring& path) {
  if (!PathExists(path)) return;
  const int check = CheckPictureFile(path);
  if (check == PictureUnsupported) {
    ShowUnsupportedFormatMessage(m_hWnd);
    return;
  }
  if (check != PictureOk) {
    ShowDamagedFileMessage(m_hWnd);
    return;
  }
  if (!m_view->LoadPicture(path)) {
    // Its signature said picture, but it does not decode: the page keeps its picture.
    if (!g_singlePicturePath.empty()) m_view->LoadPicture(g_singlePicturePath);
    ShowDamagedFileMessage(m_hWnd);
    return;
  }
  ++m_pictureGeneration;
  g_singlePicturePath = path;
  g_singlePictureFolder = path.substr(0, path.find_last_of(L'/') + 1);
  if (m_cutMode) EnterMoveMode();
  ShowPicture(true);
  SetFloatButtonsEnabled(!m_recognising);
  Notify(UM_SINGLE_STATE_READY);
}

void SingleOCRWnd::EnterMoveMode() { SetMode(false); }

void SingleOCRWnd::EnterCutMode() { SetMode(true); }

void SingleOCRWnd::SetMode(bool cut) {
  SetVisible(m_waitOcr, true);
  SetVisible(m_textArea, false);
  SetEnabled(m_moveBtn, cut);
  SetEnabled(m_cutBtn, !cut);
  m_cutMode = cut;
  if (cut) {
    m_view->SetCutMode();
  } else {
    m_view->SetMoveMode();
    m_view->ClearSelection();
  }
  Notify(UM_SINGLE_STATE_READY);
}

void SingleOCRWnd::ResetPage() {
  ++m_pictureGeneration;
  ShowPicture(false);
  g_singlePicturePath.clear();
  EnterMoveMode();
  Notify(UM_SINGLE_STATE_NOPICTURE);
}

void SingleOCRWnd::StartRecognition() {
  if (m_recognising || g_singlePicturePath.empty()) return;
  const std::wstring folder = g_useCustomOutputFolder ? g_customOutputFolder : g_singlePictureFolder;
  g_singleResultPath = SingleResultPath(g_singlePicturePath, folder);

  SetFloatButtonsEnabled(false);
  SetVisible(m_waitOcr, false);
  SetVisible(m_convertingGif, true);
  Notify(UM_SINGLE_STATE_RECOGNISING);

  SingleRecognitionJob job{g_singlePicturePath, g_singleOcrFilePath, g_singleCutPicPath, m_cutMode, g_formatType,
                           g_singleResultPath};
  if (m_cutMode) {
    // Never an earlier cut: the file is written afresh from this picture or the job fails.
    std::error_code error;
    std::filesystem::remove(WideToUtf8(g_singleCutPicPath), error);
    m_view->SaveSelection(g_singleCutPicPath);
  }
  m_recognising = true;
  ++g_singleRecognitionsRunning;
  std::thread([page = m_hWnd, generation = m_pictureGeneration, job = std::move(job)] {
    OutcomeMessage message{generation, RunSingleRecognition(job)};
    SendMessage(page, UM_SINGLE_OUTCOME, 0, reinterpret_cast<LPARAM>(&message));
    --g_singleRecognitionsRunning;
  }).detach();
}

void SingleOCRWnd::ApplyOutcome(const SingleRecognitionOutcome& outcome) {
  if (!outcome.recognised) {
    ResetPage();
    ShowRecognitionFailedMessage(m_hWnd);
    return;
  }
  // "查看文件" must not open whatever an unwritable result path held before.
  if (!outcome.written) g_singleResultPath.clear();
  ShowResult(outcome.text);
  Notify(UM_SINGLE_STATE_DONE);
}

void SingleOCRWnd::ShowResult(const std::wstring& text) {
  if (m_textArea) m_textArea->SetText(text);
  SetVisible(m_convertingGif, false);
  SetVisible(m_textArea, true);
  SetFloatButtonsEnabled(true);
}
