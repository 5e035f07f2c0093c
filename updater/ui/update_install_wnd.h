#pragma once
// The download-and-install window: the downloading line with its bar and percentage, then the
// installing line, or the failure and its reason with a button that quits. The work runs on a worker thread
// (InstallWorker) that reports through InstallWndReporter.
#include <memory>

#include "updater/install_task.h"
#include "updater/ui/updater_wnd.h"

class UpdateInstallWnd : public UpdaterWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"UpdateInstallWnd"; }
  std::wstring GetSkinFile() override { return L"updateinstall.xml"; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Interface thread only; the worker's reports arrive here through the reporter.
  void SetProgress(int percent);
  void ShowFailure(InstallFailure why);

 private:
  CTextUI* m_downLabel = nullptr;
  CTextUI* m_downText = nullptr;
  CTextUI* m_installText = nullptr;
  CProgressUI* m_progress = nullptr;
  CButtonUI* m_minBtn = nullptr;
  // Shared with the worker, which may outlive the window.
  std::shared_ptr<InstallReporter> m_reporter;
};

// The line the window shows for a failure.
std::wstring FailureText(InstallFailure why);

// Hands the worker's reports to the window on its own thread by blocking sends, which return at
// once when the window is gone; equal percentages in a row are sent once.
class InstallWndReporter : public InstallReporter {
 public:
  explicit InstallWndReporter(HWND window) : m_window(window) {}
  void SetProgress(int percent) override;
  void ShowFailure(InstallFailure why) override;
  void SendInstallDone() override;

 private:
  HWND m_window;
  int m_lastPercent = -1;  // worker thread only
};
