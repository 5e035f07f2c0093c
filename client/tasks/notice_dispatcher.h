#pragma once
// Runs a controller's OnNotice once per notice on the posting thread, through a libevent base
// used as a one-shot dispatcher; posts are serialised.
#include <mutex>

#include "client/tasks/convert_notice.h"

struct event_base;

class NoticeDispatcher {
 public:
  NoticeDispatcher();
  ~NoticeDispatcher();
  NoticeDispatcher(const NoticeDispatcher&) = delete;
  NoticeDispatcher& operator=(const NoticeDispatcher&) = delete;

  // On failure a line goes to standard error and the notice is lost.
  void Post(BaseCtrl& controller, ConvertNotice& notice);

 private:
  event_base* m_base;
  std::mutex m_lock;
};
