/*
 * Finds the item of the clicked row, then picks the page action by control name; clicks outside a
 * row do nothing. Item must not be used after RemoveItem.
 */
#include "client/pages/batch_list_notify.h"

#include "client/pages/batch_ocr_wnd.h"

void CListUIExNotify::OnClick(TNotifyUI& msg) {
  BatchFileItem* item = m_page.ItemOf(msg.pSender);
  if (!item) return;
  const std::wstring& name = msg.pSender->GetName();
  if (name == L"file_start" || name == L"file_retry") m_page.StartItem(*item);
  else if (name == L"pic_view") m_page.OpenFile(item->fullPath);
  else if (name == L"file_open") m_page.OpenFile(item->outputPath);
  else if (name == L"file_del") m_page.RemoveItem(*item);
}
