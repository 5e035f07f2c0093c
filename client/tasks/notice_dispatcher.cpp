#include "client/tasks/notice_dispatcher.h"

#include <event2/event.h>

#include <cstdio>

namespace {

struct PostedNotice {
  BaseCtrl* controller;
  ConvertNotice* notice;
};

void RunNotice(evutil_socket_t, short, void* argument) {
  auto* posted = static_cast<PostedNotice*>(argument);
  posted->controller->OnNotice(*posted->notice);
}

}  // namespace

NoticeDispatcher::NoticeDispatcher() : m_base(event_base_new()) {}

NoticeDispatcher::~NoticeDispatcher() {
  if (m_base) event_base_free(m_base);
}

void NoticeDispatcher::Post(BaseCtrl& controller, ConvertNotice& notice) {
  std::lock_guard<std::mutex> guard(m_lock);
  PostedNotice posted{&controller, &notice};
  // No descriptor, no signal, no time-out: once activated, the loop runs the callback once and
  // returns because nothing is left to wait for.
  event* ev = m_base ? event_new(m_base, -1, EV_PERSIST, RunNotice, &posted) : nullptr;
  if (!ev || event_add(ev, nullptr) != 0) {
    std::fputs("Could not create/add a signal event!\n", stderr);
  } else {
    event_active(ev, EV_SIGNAL, 0);
    event_base_dispatch(m_base);
  }
  if (ev) event_free(ev);
}
