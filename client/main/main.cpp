// PelornOCR [PICTURE | --capture]: one instance per user, the process-wide values, the main window
// centred and run until it closes. A picture given to a later start opens in the running window;
// --capture starts a screen capture in it (a desktop shortcut runs it), in a new one when none
// runs.
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "client/main/open_request.h"
#include "client/net/http.h"
#include "client/net/transfer_threads.h"
#include "client/pages/picture_ocr_page.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/tasks/stale_temp_pictures.h"
#include "client/ui/main_messages.h"
#include "kit/image/decoder_messages.h"
#include "kit/ui/clipboard.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/single_instance.h"

namespace {

constexpr char kInstanceName[] = "PelornOCRMutex";
constexpr wchar_t kWindowTitle[] = L"PelornOCR文字识别";

std::atomic<HWND> g_mainHwnd{nullptr};
// A capture asked for before the main window was there.
std::atomic<bool> g_captureAsked{false};

constexpr char kUsage[] = "usage: PelornOCR [PICTURE | --capture]";
constexpr char kCaptureSwitch[] = "--capture";

bool HeadlessAsked() {
  const char* backend = std::getenv("PELORN_UI_BACKEND");
  return backend && std::strcmp(backend, "headless") == 0;
}

// The picture of the command line as a full path, its bytes as the file system has them (another
// process with another working folder opens it); empty when none was given or it is not there.
std::string PictureArgument(const char* argument) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(argument, error);
  if (error || !std::filesystem::exists(path, error)) {
    std::fprintf(stderr, "PelornOCR: no such picture: %s\n", argument);
    return {};
  }
  return path.string();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  SilenceDecoderMessages();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  const bool capture = argc == 2 && std::strcmp(argv[1], kCaptureSwitch) == 0;
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && !capture)) {
    std::fprintf(stderr, "PelornOCR: %s\n", kUsage);
    return 2;
  }
  const std::string picture = argc == 2 && !capture ? PictureArgument(argv[1]) : std::string();

  // A later start asks the running window to come to the front, with the picture to open if it
  // was given one, or to capture the screen; the listener takes nothing else from whoever
  // connects.
  const auto instance = SingleInstance::Acquire(kInstanceName, [](std::uint32_t message, const std::string& text) {
    if (message == UM_START_CAPTURE) {
      g_captureAsked = true;
      if (PostMessage(g_mainHwnd.load(), UM_START_CAPTURE)) g_captureAsked = false;
      return;
    }
    if (message != UM_ACTIVATE_INSTANCE) return;
    if (!text.empty()) RequestPictureOpen(AnsiToWide(text.c_str()));
    PostMessage(g_mainHwnd.load(), UM_ACTIVATE_INSTANCE);
  });
  if (!instance) {
    const bool told = capture ? SingleInstance::NotifyRunning(kInstanceName, UM_START_CAPTURE)
                              : SingleInstance::NotifyRunning(kInstanceName, UM_ACTIVATE_INSTANCE, picture);
    if (!told) {
      std::fprintf(stderr, "PelornOCR: the running PelornOCR did not answer\n");
      return 1;
    }
    return 0;
  }
  if (!instance->LockProblem().empty())
    std::fprintf(stderr, "PelornOCR: %s; running without the one-instance guard\n",
                 instance->LockProblem().c_str());

  if (!InitUI(UiBackendKind::Auto) || (IsHeadlessUI() && !HeadlessAsked())) {
    std::fprintf(stderr, "PelornOCR: no display to show the window on\n");
    return 1;
  }
  g_convertTaskMgr = new ConvertTaskMgr();
  FormAppGlobals(GetModuleFolder());
  RemoveStaleTempPictures(TempJpegFolder());
  HttpGlobalInit();

  auto* mainWnd = new CMainWnd();
  if (!mainWnd->Create(nullptr, kWindowTitle, UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE)) {
    std::fprintf(stderr, "PelornOCR: the main window could not be created\n");
    delete mainWnd;
    return 0;
  }
  g_mainHwnd = mainWnd->GetHWND();
  mainWnd->CenterWindow();
  // Also a picture that a later start sent before the window was there.
  if (!picture.empty()) RequestPictureOpen(AnsiToWide(picture.c_str()));
  if (PictureOpenRequested()) PostMessage(mainWnd->GetHWND(), UM_ACTIVATE_INSTANCE);
  if (capture || g_captureAsked.exchange(false)) PostMessage(mainWnd->GetHWND(), UM_START_CAPTURE);
  mainWnd->ShowModal();
  g_mainHwnd = nullptr;
  // The last text copied stays pasteable where a clipboard manager runs.
  StoreClipboard();

  // A recognition, batch job or transfer thread (sign-in, avatar, token, converter offer) still on
  // its way holds the transfer library (a batch job its list item too); the process ends without
  // tearing down what those threads use.
  if (PageThreadsRunning() > 0 || g_convertTaskMgr->PendingCount() > 0 || TransferThreadsRunning() > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  HttpGlobalCleanup();
  return 0;
}
