// PelornOCRUpdate: checks for a new release of the client and installs it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/app/dialog_mark.h"
#include "client/net/http.h"
#include "kit/ui/ui.h"
#include "kit/win/encoding.h"
#include "kit/win/folders.h"
#include "kit/win/shown_mark.h"
#include "updater/ui/modal_updater_windows.h"
#include "updater/ui/running_worker.h"
#include "updater/updater_start.h"

namespace {

// The display is opened only when a window is due: the start-up check without an update shows
// nothing and never needs it.
class ProgramWindows : public UpdaterWindows {
 public:
  UpdaterAnswer ShowCheckUpdate() override {
    return DisplayReady() ? m_windows.ShowCheckUpdate() : UpdaterAnswer::kCancelled;
  }
  UpdaterAnswer ShowUpdateStart() override {
    // Never over a question the client is asking ("确定退出？"): the offer waits for its answer.
    WaitUntilNoMarkShown(kDialogMarkName);
    return DisplayReady() ? m_windows.ShowUpdateStart() : UpdaterAnswer::kCancelled;
  }
  void ShowUpdateInstall() override {
    if (DisplayReady()) m_windows.ShowUpdateInstall();
  }

 private:
  bool DisplayReady() {
    if (!m_tried) {
      m_tried = true;
      m_ready = InitUI(UiBackendKind::Gtk);
      if (!m_ready) std::fprintf(stderr, "PelornOCRUpdate: no display to show the update on\n");
    }
    return m_ready;
  }

  ModalUpdaterWindows m_windows;
  bool m_tried = false;
  bool m_ready = false;
};

// The whole command line, program name included, as the switch is looked for in it.
std::wstring CommandLine(int argc, char** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += L' ';
    line += AnsiToWide(argv[i]);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  HttpGlobalInit();
  ProgramWindows windows;
  const int code = RunUpdater(CommandLine(argc, argv), GetModuleFolder(), windows);
  // A worker that outlived its window still uses the process's values: leave them standing.
  if (RunningWorker::AnyRunning()) std::quick_exit(code);
  HttpGlobalCleanup();
  return code;
}
