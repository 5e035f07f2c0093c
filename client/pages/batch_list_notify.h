#pragma once
// The receiver of clicks inside the batch list's rows (the list's virtual window
// "BatchOCR_ListWnd"): start, retry, view picture, open result and remove, by control name.
#include "kit/ui/ui.h"

class BatchOCRWnd;

class CListUIExNotify : public CNotifyPump {
 public:
  explicit CListUIExNotify(BatchOCRWnd& page) : m_page(page) {}
  void OnClick(TNotifyUI& msg) override;

 private:
  BatchOCRWnd& m_page;
};
