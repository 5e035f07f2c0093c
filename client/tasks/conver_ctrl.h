#pragma once
// The one receiver of batch job notices: it hands each notice to the status handler the batch
// page (or the command-line recogniser) installs.
#include <functional>
#include <memory>
#include <mutex>

#include "client/tasks/convert_notice.h"
#include "client/tasks/notice_dispatcher.h"

class ConverCtrl : public BaseCtrl {
 public:
  // Runs on the worker thread, inside Post; it must apply the notice (or hand it to the
  // interface thread and wait) before it returns, so notices stay in order.
  using StatusHandler = std::function<void(ConvertNotice&)>;

  void SetStatusHandler(StatusHandler handler);
  // Fills the reused notice and posts it through the dispatcher.
  void Notify(ConvertState code, ConvertStatus& status);
  // A notice without a status is ignored.
  void OnNotice(ConvertNotice& notice) override;

 private:
  NoticeDispatcher m_dispatcher;
  ConvertNotice m_notice;
  std::mutex m_noticeLock;
  std::mutex m_handlerLock;
  std::shared_ptr<const StatusHandler> m_handler;
};

// The process-wide controller, made on first use.
ConverCtrl& GetConverCtrl();
