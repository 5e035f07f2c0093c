#include "client/pages/screen_ocr_wnd.h"

#include <chrono>
#include <cstdio>

#include "client/app/app_globals.h"
#include "client/app/file_utils.h"
#include "client/app/private_files.h"
#include "client/app/user_choices.h"
#include "client/capture/screen_shot_wnd.h"
#include "client/ui/main_messages.h"
#include "client/ui/message_dialogs.h"
#include "kit/ui/off_screen_wait.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"

namespace {

constexpr PictureOcrPageKind kScreenPage{L"ScreenOCRWnd", L"screenocrwnd.xml", L"cutscreenocr",
                                         UM_SCREEN_STATE_NOPICTURE, UM_SCREEN_STATE_RETRYING};
// The main window must have left the screen before the snapshot: at least this long, and no
// longer than the desktop may take to take it off.
constexpr auto kLeaveAtLeast = std::chrono::milliseconds(100);
constexpr auto kLeaveAtMost = std::chrono::milliseconds(1500);

}  // namespace

ScreenOCRWnd::ScreenOCRWnd(HWND mainWnd, std::function<void()> showPage)
    : PictureOcrPage(mainWnd, kScreenPage), m_mainWnd(mainWnd), m_showPage(std::move(showPage)) {}

void ScreenOCRWnd::OnUpload() { CaptureScreen(); }

void ScreenOCRWnd::OnClick(TNotifyUI& msg) {
  // The empty page's picture captures too: the hot key may be taken or not offered by the desktop.
  if (msg.pSender->GetName() == kScreenPage.emptyControl) CaptureScreen();
  else PictureOcrPage::OnClick(msg);
}

void ScreenOCRWnd::CaptureScreen() {
  if (!m_state.StartWork(PageWork::kCapturing)) return;
  // Hidden, not minimised: some compositors leave a minimised window on the screen.
  ::ShowWindow(m_mainWnd, SW_HIDE);
  WaitUntilOffScreen(m_mainWnd, kLeaveAtLeast, kLeaveAtMost);
  CScreenShotWnd capture(g_screenOcrFilePath);
  const bool captured = capture.RunCapture();
  ::ShowWindow(m_mainWnd, SW_SHOWNORMAL);
  if (captured) {
    MakePrivateFile(g_screenOcrFilePath);
    OpenCapturedPicture(g_screenOcrFilePath);
    if (m_showPage) m_showPage();
    if (m_state.HasPicture() && ReadUserChoices(g_configPath).recognizeAfterCapture) SendMessage(m_mainWnd, UM_RECOGNISE_CAPTURE);
  } else if (!capture.Failure().empty()) {
    std::fprintf(stderr, "PelornOCR: no picture of the screen: %s\n", capture.Failure().c_str());
    ShowMessage(m_mainWnd, L"", L"截图失败，无法获取屏幕画面！");
  }
  m_state.EndWork();
}

void ScreenOCRWnd::OpenCapturedPicture(const std::wstring& path) {
  if (!PathExists(path) || !m_view->LoadPicture(path)) return;
  ShowLoadedPicture();
}

void ScreenOCRWnd::StartRecognition() {
  if (!m_state.MayRecognise()) return;
  // Each recognition is a result of its own, named after its time.
  const std::wstring name = MakeTimestampName();
  const ResultTarget target{g_useCustomOutputFolder ? g_customOutputFolder : g_desktopFolder, name,
                            g_screenOcrFilePath + L"#" + name};
  m_resultPath.clear();
  if (IsCutMode()) SaveCut(g_screenCutPicPath);
  RunRecognition(target, [formatType = g_formatType, file = IsCutMode() ? g_screenCutPicPath : g_screenOcrFilePath,
                          target](CancelFlag& cancel, const std::function<void()>& onRetryWait) {
    // Prepared beside the capture, which stays for the next recognition.
    return RecognizeAndWrite(formatType, file, file + L"-upload.jpg", target, cancel, onRetryWait);
  });
}
