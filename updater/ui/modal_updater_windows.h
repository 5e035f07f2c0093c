#pragma once
// The update program's real windows, each shown modally in its turn.
#include "updater/updater_start.h"

class ModalUpdaterWindows : public UpdaterWindows {
 public:
  UpdaterAnswer ShowCheckUpdate() override;
  UpdaterAnswer ShowUpdateStart() override;
  void ShowUpdateInstall() override;
};
