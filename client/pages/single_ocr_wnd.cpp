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
                                         UM_SINGLE_STATE_NOPICTURE};

}  // namespace

SingleOCRWnd::SingleOCRWnd(HWND mainWnd) : PictureOcrPage(mainWnd, kSinglePage) {}

void SingleOCRWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender->GetName() == L"singleselectpicbtn") OpenPicture(ChoosePictureFile(m_hWnd));
  else PictureOcrPage::OnClick(msg);
}

void SingleOCRWnd::OnUpload() { OpenPicture(ChoosePictureFile(m_hWnd)); }

void SingleOCRWnd::ForgetPicture() { m_picturePath.clear(); }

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
  if (picture.status == DecodeStatus::kTooLarge) {
    ShowPictureTooLargeMessage(m_hWnd);
    return;
  }
  if (picture.status != DecodeStatus::kOk) {
    ShowDamagedFileMessage(m_hWnd);
    return;
  }
  const bool animated = picture.animated;
  m_view->SetPicture(std::move(picture));
  m_picturePath = path;
  ShowLoadedPicture();
  if (animated) ShowFirstFrameMessage(m_hWnd);
}

void SingleOCRWnd::StartRecognition() {
  if (IsRecognising() || IsLoading() || m_picturePath.empty()) return;
  const ResultTarget target{g_useCustomOutputFolder ? g_customOutputFolder : FolderOf(m_picturePath),
                            FileNameOf(m_picturePath), m_picturePath};
  m_resultPath.clear();
  SingleRecognitionJob job{m_picturePath, g_singleOcrFilePath, g_singleCutPicPath, IsCutMode(), g_formatType,
                           target};
  if (IsCutMode()) SaveCut(g_singleCutPicPath);
  RunRecognition(target, [job = std::move(job)](CancelFlag& cancel) { return RunSingleRecognition(job, cancel); });
}
