#pragma once
// The update offer: installed and offered versions, the first entries of the change log, a link
// to the full log, and the choice between updating now and not.
#include "updater/ui/updater_wnd.h"
#include "updater/updater_start.h"

class UpdateStartWnd : public UpdaterWnd {
 public:
  const wchar_t* GetWindowClassName() const override { return L"UpdateStartWnd"; }
  std::wstring GetSkinFile() override { return L"updatestart.xml"; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  UpdaterAnswer Answer() const { return m_answer; }

 private:
  UpdaterAnswer m_answer = UpdaterAnswer::kCancelled;
};

// The first count entries of a change log whose entries each end in CR LF, with their line
// breaks; the whole log when it has fewer.
std::wstring FirstLogEntries(const std::wstring& log, int count);
