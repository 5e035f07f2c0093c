#pragma once
// The batch page: up to 100 pictures chosen one by one, by folder or dropped on the main window,
// one list row each with its number, name, sizes, state and progress, recognised one after
// another by the batch queue. It tells the main window when its start button may be used.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/pages/batch_list_notify.h"
#include "client/app/user_choices.h"
#include "client/pages/batch_row.h"
#include "client/tasks/batch_list.h"
#include "client/tasks/convert_notice.h"
#include "kit/ui/ui.h"

class BatchOCRWnd : public WindowImplBase {
 public:
  // mainWnd receives the start-button messages and owns the list-wide dialogs; canRecognise is
  // the sign-in gate before anything is queued (it asks for the login window itself).
  BatchOCRWnd(HWND mainWnd, std::function<bool()> canRecognise);
  // Waits for the queued jobs of its items to end: a job refers to its item until then.
  ~BatchOCRWnd() override;

  const wchar_t* GetWindowClassName() const override { return L"BatchOCRWnd"; }
  std::wstring GetSkinFile() override { return L"batchocrwnd.xml"; }
  UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
  int GetResourceID() const override { return 129; }

  void InitWindow() override;
  void OnClick(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // Takes the pictures among paths, in order, up to 100 in the list.
  void AddFiles(const std::vector<std::wstring>& paths);
  // The pictures of a folder and its sub-folders, in name order, as far as the list takes them.
  void AddFolder(const std::wstring& folder);
  // Queues every item not recognised yet, in list order.
  void StartAll();
  // Worker thread: hands the notice to the interface thread and returns once it is applied.
  void OnConvertNotice(ConvertNotice& notice);

  // Row actions of CListUIExNotify, on the item of the row the clicked control lies in.
  void StartItem(BatchFileItem& item);
  void RemoveItem(BatchFileItem& item);
  void OpenFile(const std::wstring& path);
  // The item of the row sender lies in; nullptr when there is none.
  BatchFileItem* ItemOf(CControlUI* sender) const;

  // "输出为": what the rows queued from now on leave, shown on the page; the page's own choice is
  // kept in the settings.
  void ShowOutput(BatchOutput output);
  BatchOutput Output() const { return m_output; }

  CListUI* List() const { return m_list; }
  const BatchList& Items() const { return m_items; }

 private:
  void ChooseOutput(BatchOutput output);
  // Shows what an addition did.
  void ShowAdded(const BatchAddOutcome& outcome);
  void ClearList();
  void ShowEmpty(bool empty);
  void ShowProgress();
  void ApplyNotice(ConvertState code, const ConvertStatus& status);
  // After several service failures in a row the waiting pictures went back to not started.
  void ShowServiceGone(FailureReason failure, const std::vector<BatchFileItem*>& untried);
  void TellServiceGone();
  void Queue(BatchFileItem& item);
  CListContainerElementUI* RowOfItem(const BatchFileItem& item) const;

  HWND m_mainWnd;
  std::function<bool()> m_canRecognise;
  CListUIExNotify m_listNotify;
  // The page's window as the worker sees it: set once before notices can arrive.
  HWND m_noticeWnd = nullptr;
  std::wstring m_rowTemplate;
  CButtonUI* m_selectPicBtn = nullptr;
  CListUI* m_list = nullptr;
  CLabelUI* m_progress = nullptr;
  BatchOutput m_output = BatchOutput::kText;
  BatchList m_items;
  // The row of each item shown, by item id.
  std::map<int, CListContainerElementUI*> m_rows;
  // What TellServiceGone says: the last service failure and the pictures not tried.
  FailureReason m_serviceGone = FailureReason::kNone;
  std::size_t m_untried = 0;
};
