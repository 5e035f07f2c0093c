#include "client/pages/single_ocr_wnd.h"

#include <filesystem>
#include <system_error>

#include "client/app/app_globals.h"
#include "client/pages/single_page_globals.h"
#include "client/tasks/picture_check.h"
#include "client/ui/file_choosers.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "client/ui/picture_messages.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

SingleOCRWnd* g_singleOcrWnd = nullptr;
std::wstring g_singlePicturePath;
std::wstring g_singlePictureFolder;
std::wstring g_singleResultPath;

namespace {

constexpr PictureOcrPageKind kSinglePage{L"SingleOCRWnd", L"singleocrwnd.xml", L"singleselectpicbtn",
                                         UM_SINGLE_STATE_NOPICTURE, UM_SINGLE_STATE_RETRYING};

bool PathExists(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(WideToAnsi(path), error);
}

}  // namespace

SingleOCRWnd::SingleOCRWnd(HWND mainWnd) : PictureOcrPage(mainWnd, kSinglePage) {}

SingleOCRWnd::~SingleOCRWnd() {
  if (g_singleOcrWnd == this) g_singleOcrWnd = nullptr;
}

void SingleOCRWnd::OnClick(TNotifyUI& msg) {
  if (msg.pSender->GetName() == L"singleselectpicbtn") OpenPicture(ChoosePictureFile(m_hWnd));
  else PictureOcrPage::OnClick(msg);
}

void SingleOCRWnd::OnUpload() { OpenPicture(ChoosePictureFile(m_hWnd)); }

void SingleOCRWnd::ForgetPicture() { g_singlePicturePath.clear(); }

std::wstring& SingleOCRWnd::ResultPath() { return g_singleResultPath; }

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
  g_singlePicturePath = path;
  g_singlePictureFolder = path.substr(0, path.find_last_of(L'/') + 1);
  ShowLoadedPicture();
  if (animated) ShowFirstFrameMessage(m_hWnd);
}

void SingleOCRWnd::StartRecognition() {
  if (IsRecognising() || IsLoading() || g_singlePicturePath.empty()) return;
  const ResultTarget target{g_useCustomOutputFolder ? g_customOutputFolder : g_singlePictureFolder,
                            FileNameOf(g_singlePicturePath), g_singlePicturePath};
  g_singleResultPath.clear();
  SingleRecognitionJob job{g_singlePicturePath, g_singleOcrFilePath, g_singleCutPicPath, IsCutMode(), g_formatType,
                           target};
  if (IsCutMode()) SaveCut(g_singleCutPicPath);
  RunRecognition(target, [job = std::move(job)](CancelFlag& cancel, const std::function<void()>& onRetryWait) {
    return RunSingleRecognition(job, cancel, onRetryWait);
  });
}
