#pragma once
// The update program's start: one instance, the process-wide values, then the start-up check or
// the main menu's check, showing the windows in their order.
#include <string>

// How the check and offer windows closed: a window closed other than through its buttons (or one
// that could not be shown) counts as cancelled.
enum class UpdaterAnswer { kCancelled, kGo, kUpdateFound };

// The windows of the update program. Each call shows its window modally, centred, and returns
// after it has closed, with the answer its buttons gave.
class UpdaterWindows {
 public:
  virtual ~UpdaterWindows() = default;
  // CheckUpdateWnd, "检查更新": checks by itself; kUpdateFound when an update exists.
  virtual UpdaterAnswer ShowCheckUpdate() = 0;
  // UpdateStartWnd, "PelornOCR升级程序": the offer; kGo to install.
  virtual UpdaterAnswer ShowUpdateStart() = 0;
  // UpdateInstallWnd, "PelornOCR升级程序": download and install.
  virtual void ShowUpdateInstall() = 0;
};

inline constexpr char kUpdaterInstanceName[] = "{9862A399-7416-461E-B3CA-A2649338FF5A}";

// The offer window, then the install window when the user agreed.
void OfferUpdate(UpdaterWindows& windows);
// The checks after the values are formed: forced install, offer, or the main menu's check window.
void RunUpdateChecks(UpdaterWindows& windows);
// The whole start: 0 when another updater already runs, otherwise 1 whatever the outcome.
int RunUpdater(const std::wstring& commandLine, const std::wstring& moduleFolder,
               UpdaterWindows& windows);
