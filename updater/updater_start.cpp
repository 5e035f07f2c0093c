/*
 * Takes the one-instance guard, forms the shared values, then runs the check g_startupMode
 * selects. The values must come first because the checks read them.
 */
#include "updater/updater_start.h"

#include <cstdio>

#include "kit/win/single_instance.h"
#include "updater/update_check.h"
#include "updater/updater_globals.h"

void OfferUpdate(UpdaterWindows& windows) {
  if (windows.ShowUpdateStart() == UpdaterAnswer::kGo) windows.ShowUpdateInstall();
}

void RunUpdateChecks(UpdaterWindows& windows) {
  if (g_startupMode) {
    // Tested first: a forced update also passes IsUpdateAvailable, whose branch would let the user
    // decline.
    if (IsForcedUpdate())
      windows.ShowUpdateInstall();
    else if (IsUpdateAvailable())
      OfferUpdate(windows);
    return;
  }
  if (windows.ShowCheckUpdate() == UpdaterAnswer::kUpdateFound) OfferUpdate(windows);
}

int RunUpdater(const std::wstring& commandLine, const std::wstring& moduleFolder,
               UpdaterWindows& windows) {
  // Lives until return, so the guard spans the modal windows.
  auto instance = SingleInstance::Acquire(kUpdaterInstanceName, nullptr);
  if (!instance) return 0;
  if (!instance->LockProblem().empty())
    std::fprintf(stderr, "PelornOCRUpdate: %s; checking without the one-instance guard\n",
                 instance->LockProblem().c_str());
  FormUpdaterGlobals(commandLine, moduleFolder);
  FormUpdateAddresses();
  RunUpdateChecks(windows);
  return 1;
}
