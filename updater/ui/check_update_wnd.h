#pragma once
// The main menu's check window: checks on a worker thread, closes with UpdaterAnswer::kUpdateFound
// when an update exists, otherwise tells the user the installed version is the latest.
#include <atomic>
#include <memory>
#include <thread>

#include "updater/ui/updater_wnd.h"
#include "updater/updater_start.h"

inline constexpr UINT UM_UPDATE_FOUND = 1125;
inline constexpr UINT UM_NO_UPDATE = 1126;

class CheckUpdateWnd : public UpdaterWnd {
 public:
  ~CheckUpdateWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"CheckUpdateWnd"; }
  std::wstring GetSkinFile() override { return L"checkupdate.xml"; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  UpdaterAnswer Answer() const { return m_answer; }

 private:
  void CloseWith(UpdaterAnswer answer);
  void ShowLatest();

  CLabelUI* m_msgText = nullptr;
  CLabelUI* m_versionText = nullptr;
  CButtonUI* m_cancelBtn = nullptr;
  CButtonUI* m_confirmBtn = nullptr;
  bool m_closing = false;
  UpdaterAnswer m_answer = UpdaterAnswer::kCancelled;
  std::thread m_worker;
  std::shared_ptr<std::atomic<bool>> m_workerDone;
};
