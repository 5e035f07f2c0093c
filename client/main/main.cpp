// PelornOCR: one instance per user, the process-wide values, the main window centred and run
// until it closes.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/app/app_globals.h"
#include "client/main/main_wnd.h"
#include "client/net/http.h"
#include "client/pages/single_page_globals.h"
#include "client/tasks/convert_task_mgr.h"
#include "client/ui/main_messages.h"
#include "kit/ui/ui.h"
#include "kit/win/folders.h"
#include "kit/win/single_instance.h"

namespace {

constexpr char kInstanceName[] = "PelornOCRMutex";
constexpr wchar_t kWindowTitle[] = L"PelornOCR文字识别";

std::atomic<HWND> g_mainHwnd{nullptr};

bool HeadlessAsked() {
  const char* backend = std::getenv("PELORN_UI_BACKEND");
  return backend && std::strcmp(backend, "headless") == 0;
}

}  // namespace

int main() {
  // A later start only asks the running window to come to the front; the listener takes nothing
  // but that request from whoever connects.
  const auto instance = SingleInstance::Acquire(kInstanceName, [](std::uint32_t message) {
    if (message == UM_ACTIVATE_INSTANCE) PostMessage(g_mainHwnd.load(), UM_ACTIVATE_INSTANCE);
  });
  if (!instance) {
    SingleInstance::NotifyRunning(kInstanceName, UM_ACTIVATE_INSTANCE);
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
  HttpGlobalInit();

  auto* mainWnd = new CMainWnd();
  if (!mainWnd->Create(nullptr, kWindowTitle, UI_WNDSTYLE_FRAME, WS_EX_WINDOWEDGE)) {
    std::fprintf(stderr, "PelornOCR: the main window could not be created\n");
    delete mainWnd;
    return 0;
  }
  g_mainHwnd = mainWnd->GetHWND();
  mainWnd->CenterWindow();
  mainWnd->ShowModal();
  g_mainHwnd = nullptr;

  // A recognition or batch job still on its way holds the transfer library (a batch job its list
  // item too); the process ends without tearing down what those threads use.
  if (g_singleRecognitionsRunning > 0 || g_convertTaskMgr->PendingCount() > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  HttpGlobalCleanup();
  return 0;
}
