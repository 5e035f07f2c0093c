/*
 * Passes each job notice to the installed status handler.
 */
#include "client/tasks/conver_ctrl.h"

void ConverCtrl::SetStatusHandler(StatusHandler handler) {
  auto shared = handler ? std::make_shared<const StatusHandler>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> guard(m_handlerLock);
  m_handler = std::move(shared);
}

void ConverCtrl::Notify(ConvertState code, ConvertStatus& status) {
  // Held throughout Post, because m_notice is reused and must not change while being handled.
  std::lock_guard<std::mutex> guard(m_noticeLock);
  m_notice = ConvertNotice{code, &status};
  m_dispatcher.Post(*this, m_notice);
}

void ConverCtrl::OnNotice(ConvertNotice& notice) {
  if (!notice.status) return;
  std::shared_ptr<const StatusHandler> handler;
  {
    std::lock_guard<std::mutex> guard(m_handlerLock);
    handler = m_handler;
  }
  // Called outside the lock; the shared pointer keeps a handler alive if it is replaced meanwhile.
  if (handler) (*handler)(notice);
}

ConverCtrl& GetConverCtrl() {
  static ConverCtrl controller;
  return controller;
}
