/*
 * Opens a picture, shows it and starts its recognition; for a document of several pages it also
 * turns the page shown. OpenPicture checks and decodes the file before it touches the page's
 * state, so a refusal leaves the earlier picture in place. The path, page number and page count
 * are then set together, and ShowPageControls brings the buttons into line with them. The page
 * shown plays no part in StartRecognition, which passes on the file's path and, in cut mode, the
 * saved cut.
 */
#include "client/pages/single_ocr_wnd.h"

#include "client/app/app_globals.h"
#include "client/tasks/picture_check.h"
#include "client/ui/file_choosers.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/picture_messages.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

constexpr PictureOcrPageKind kSinglePage{L"SingleOCRWnd", L"singleocrwnd.xml", L"singleselectpicbtn",
                                         UM_SINGLE_STATE_NOPICTURE, UM_SINGLE_STATE_RETRYING};

// Why a picture that did not decode is not shown.
void ShowUndecodedMessage(HWND owner, const ViewPicture& picture) {
  // The size limit is tested first, then encryption; what is left counts as damaged.
  if (picture.status == DecodeStatus::kTooLarge) ShowPictureTooLargeMessage(owner);
  else if (picture.encrypted) ShowEncryptedPdfMessage(owner);
  else ShowDamagedFileMessage(owner);
}

}  // namespace

SingleOCRWnd::SingleOCRWnd(HWND mainWnd) : PictureOcrPage(mainWnd, kSinglePage) {}

void SingleOCRWnd::InitWindow() {
  PictureOcrPage::InitWindow();
  // A control the skin lacks leaves its pointer null, which ShowPageControls allows for.
  m_prevPageBtn = m_PaintManager.FindControl<CButtonUI>(L"prevpagebtn");
  m_nextPageBtn = m_PaintManager.FindControl<CButtonUI>(L"nextpagebtn");
  m_pageCount = m_PaintManager.FindControl<CLabelUI>(L"pagecount");
  ShowPageControls();
}

void SingleOCRWnd::OnClick(TNotifyUI& msg) {
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"singleselectpicbtn") OpenPicture(ChoosePictureFile(m_hWnd));
  else if (name == L"prevpagebtn") TurnTo(m_page - 1);
  else if (name == L"nextpagebtn") TurnTo(m_page + 1);
  else PictureOcrPage::OnClick(msg);
}

void SingleOCRWnd::TurnTo(int page) {
  // The buttons ask for neighbours without checking, so the range is kept here: with 3 pages, 0 to
  // 2 pass while -1 and 3 are ignored.
  if (page < 0 || page >= m_pages || IsLoading() || m_picturePath.empty()) return;
  ViewPicture picture = DecodeWhileBusy(m_picturePath, page);
  if (picture.status != DecodeStatus::kOk) {
    ShowUndecodedMessage(m_hWnd, picture);
    return;
  }
  m_view->SetPicture(std::move(picture));
  // Set only after a successful decode, so the number shown keeps matching the picture.
  m_page = page;
  ShowPageControls();
}

void SingleOCRWnd::ShowPageControls() {
  const bool document = m_pages > 1 && !m_picturePath.empty();
  for (CControlUI* control : {static_cast<CControlUI*>(m_prevPageBtn), static_cast<CControlUI*>(m_nextPageBtn),
                              static_cast<CControlUI*>(m_pageCount)})
    if (control) control->SetVisible(document);
  if (m_prevPageBtn) m_prevPageBtn->SetEnabled(m_page > 0);
  if (m_nextPageBtn) m_nextPageBtn->SetEnabled(m_page + 1 < m_pages);
  // Pages count from 0 inside and from 1 on screen: page 0 of 3 reads "1/3".
  if (m_pageCount) m_pageCount->SetText(std::to_wstring(m_page + 1) + L"/" + std::to_wstring(m_pages));
}

void SingleOCRWnd::OnUpload() { OpenPicture(ChoosePictureFile(m_hWnd)); }

void SingleOCRWnd::ForgetPicture() {
  m_picturePath.clear();
  m_page = 0;
  m_pages = 1;
  ShowPageControls();
}

void SingleOCRWnd::OpenPicture(const std::wstring& path) {
  if (!PathExists(path)) return;
  const PictureCheck check = CheckPictureFile(path);
  if (check == PictureCheck::kUnsupported) {
    ShowUnsupportedFormatMessage(m_hWnd);
    return;
  }
  if (check != PictureCheck::kOk) {
    ShowDamagedFileMessage(m_hWnd);
    return;
  }
  if (IsLoading()) return;
  ViewPicture picture = DecodeWhileBusy(path);
  // A picture that does not decode leaves the page's picture as it was.
  if (picture.status != DecodeStatus::kOk) {
    ShowUndecodedMessage(m_hWnd, picture);
    return;
  }
  // Read before the move below, which hands the picture over to the view.
  const bool animated = picture.animated;
  m_page = 0;
  m_pages = picture.pages;
  m_view->SetPicture(std::move(picture));
  m_picturePath = path;
  ShowPageControls();
  ShowLoadedPicture();
  if (animated) ShowFirstFrameMessage(m_hWnd);
}

void SingleOCRWnd::StartRecognition() {
  if (!m_state.MayRecognise()) return;
  const ResultTarget target{g_useCustomOutputFolder ? g_customOutputFolder : FolderOf(m_picturePath),
                            FileNameOf(m_picturePath), m_picturePath};
  m_resultPath.clear();
  SingleRecognitionJob job{m_picturePath, g_singleOcrFilePath, g_singleCutPicPath, IsCutMode(), g_formatType,
                           target};
  // The job holds just the cut's path, so the file is saved before the run starts.
  if (IsCutMode()) SaveCut(g_singleCutPicPath);
  // The closure owns the job, so opening another picture later does not change a run under way.
  RunRecognition(target, [job = std::move(job)](CancelFlag& cancel, const std::function<void()>& onRetryWait) {
    return RunSingleRecognition(job, cancel, onRetryWait);
  });
}
