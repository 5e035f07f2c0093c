/*
 * Carries messages from other threads to windows on the interface thread and runs the GLib main
 * loop that delivers them. SendMessage and PostMessage queue under one mutex and wake the loop; a
 * custom GSource then sees the work and ServeQueue hands each message to Dispatch, which calls the
 * window's handler. Window records, their order and the modal frames are used without a lock and
 * so belong to the interface thread. Other threads check a handle against the locked live set
 * instead.
 */
#include "kit/ui/messages.h"

#include <glib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "kit/ui/window.h"
#include "kit/ui/window_system.h"

namespace kitui {
namespace {

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Lives on the stack of the thread waiting in SendMessage while the queue holds only a pointer. It
// stays valid until done is set and the lock is released.
struct Sent {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

// State shared with other threads; everything else belongs to the interface thread.
struct Shared {
  std::mutex lock;
  std::condition_variable sentDone;
  std::set<HWND> live;
  std::deque<Posted> posted;
  std::deque<Sent*> sent;
  bool quitPending = false;
  int quitCode = 0;
};

Shared& shared() {
  static Shared s;
  return s;
}

std::thread::id g_interfaceThread;
bool g_interfaceThreadSet = false;
// Handles count up and are not reused when a window goes, so an old handle does not reach a newer
// window.
std::uintptr_t g_nextHandle = 0x1000;
std::map<HWND, std::unique_ptr<WindowRecord>> g_records;
std::vector<HWND> g_order;
std::vector<ModalFrame*> g_modalFrames;
GSource* g_source = nullptr;

bool HasWork() {
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return !s.sent.empty() || !s.posted.empty();
}

// Serves sent messages first, then posted ones, one at a time, so a nested loop started
// by a handler continues with the rest in order.
void ServeQueue() {
  auto& s = shared();
  // At most 256 messages a turn, so handlers that keep posting cannot starve the loop's other
  // sources. What is left keeps HasWork true for the next turn.
  for (int budget = 256; budget > 0; --budget) {
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.sent.empty()) {
      Sent* item = s.sent.front();
      s.sent.pop_front();
      // The handler runs unlocked, because it may post, send or call IsWindow, which take this
      // same non-recursive mutex.
      guard.unlock();
      LRESULT result = Dispatch(item->hwnd, item->msg, item->wParam, item->lParam);
      guard.lock();
      // Written under the lock, result before done. Once the lock is released the sender may
      // return and the item is gone.
      item->result = result;
      item->done = true;
      s.sentDone.notify_all();
      continue;
    }
    if (s.posted.empty()) return;
    Posted item = s.posted.front();
    s.posted.pop_front();
    guard.unlock();
    Dispatch(item.hwnd, item.msg, item.wParam, item.lParam);
  }
}

// A timeout of -1 sets no time limit for the poll, so a message queued meanwhile needs Wake to be
// noticed.
gboolean SourcePrepare(GSource*, gint* timeout) {
  *timeout = -1;
  return HasWork();
}
gboolean SourceCheck(GSource*) { return HasWork(); }
gboolean SourceDispatch(GSource*, GSourceFunc, gpointer) {
  ServeQueue();
  return G_SOURCE_CONTINUE;
}
GSourceFuncs g_sourceFuncs = {SourcePrepare, SourceCheck, SourceDispatch, nullptr, nullptr,
                              nullptr};

void Wake() { g_main_context_wakeup(g_main_context_default()); }

}  // namespace

void EnsureInterfaceThread() {
  // The first call fixes the interface thread for good; later calls change nothing.
  if (g_interfaceThreadSet) return;
  g_interfaceThreadSet = true;
  g_interfaceThread = std::this_thread::get_id();
  g_source = g_source_new(&g_sourceFuncs, sizeof(GSource));
  // GLib blocks a source while it is being dispatched. Without this flag a nested loop started by
  // a handler would get no messages.
  g_source_set_can_recurse(g_source, TRUE);
  g_source_set_priority(g_source, G_PRIORITY_DEFAULT);
  g_source_attach(g_source, g_main_context_default());
}

WindowRecord* FindRecord(HWND hwnd, std::source_location caller) {
#ifdef KIT_UI_THREAD_CHECKS
  // The map has no lock, so a lookup from another thread could meet it in the middle of a change.
  if (g_interfaceThreadSet && std::this_thread::get_id() != g_interfaceThread) {
    std::fprintf(stderr,
                 "kit/ui: %s was called from a thread other than the interface thread; other threads "
                 "may only use SendMessage, PostMessage, PostQuitMessage and IsWindow\n",
                 caller.function_name());
    std::abort();
  }
#else
  (void)caller;
#endif
  auto it = g_records.find(hwnd);
  return it == g_records.end() ? nullptr : it->second.get();
}

WindowRecord* NewRecord(CWindowWnd* wnd) {
  EnsureInterfaceThread();
  auto record = std::make_unique<WindowRecord>();
  record->hwnd = reinterpret_cast<HWND>(g_nextHandle++);
  record->wnd = wnd;
  WindowRecord* raw = record.get();
  g_records[raw->hwnd] = std::move(record);
  g_order.push_back(raw->hwnd);
  // The handle goes live last, when its record can already be found, so no other thread can queue
  // a message for it too early.
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  s.live.insert(raw->hwnd);
  return raw;
}

// Takes the handle out of the live set and clears both queues under one lock, so no message can
// slip in between. Senders still queued wake with result 0, while a message already taken by
// ServeQueue finishes there.
void RetireHandle(HWND hwnd) {
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  s.live.erase(hwnd);
  for (auto it = s.sent.begin(); it != s.sent.end();) {
    if ((*it)->hwnd == hwnd) {
      (*it)->done = true;
      it = s.sent.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(s.posted, [hwnd](const Posted& p) { return p.hwnd == hwnd; });
  s.sentDone.notify_all();
}

// Destroys the record, so pointers obtained from FindRecord for this window must not be used
// afterwards.
void EraseRecord(HWND hwnd) {
  g_records.erase(hwnd);
  std::erase(g_order, hwnd);
}

// Returns a copy, so a caller can walk it while windows open or close.
std::vector<HWND> AllWindows() { return g_order; }

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> out;
  for (HWND h : g_order)
    if (auto* r = FindRecord(h); r && r->IsChild() && r->parent == parent) out.push_back(h);
  return out;
}

std::vector<HWND> OwnedBy(HWND owner) {
  std::vector<HWND> out;
  for (HWND h : g_order)
    if (auto* r = FindRecord(h); r && !r->IsChild() && r->owner == owner) out.push_back(h);
  return out;
}

LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindRecord(hwnd);
  if (!record || !record->wnd) return 0;
  // The wParam of WM_CLOSE becomes the modal result, stored before the handler runs and can take
  // the window down.
  if (msg == WM_CLOSE)
    for (ModalFrame* frame : g_modalFrames)
      if (frame->hwnd == hwnd) frame->result = static_cast<UINT>(wParam);
  return record->wnd->HandleMessage(msg, wParam, lParam);
}

void PushModalFrame(ModalFrame* frame) { g_modalFrames.push_back(frame); }
void PopModalFrame(ModalFrame* frame) { std::erase(g_modalFrames, frame); }

}  // namespace kitui

using namespace kitui;

bool IsInterfaceThread() {
  return g_interfaceThreadSet && std::this_thread::get_id() == g_interfaceThread;
}

bool IsWindow(HWND hwnd) {
  if (!hwnd) return false;
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.live.count(hwnd) != 0;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Called directly, because waiting for the queue here would block the very thread that serves
  // it. Such a message therefore overtakes those already queued.
  if (IsInterfaceThread()) return IsWindow(hwnd) ? Dispatch(hwnd, msg, wParam, lParam) : 0;
  Sent item{hwnd, msg, wParam, lParam};
  auto& s = shared();
  std::unique_lock<std::mutex> guard(s.lock);
  // Checked and queued under the same lock, so RetireHandle either comes first and 0 is returned,
  // or finds the item and releases it.
  if (!s.live.count(hwnd)) return 0;
  s.sent.push_back(&item);
  guard.unlock();
  Wake();
  guard.lock();
  // The predicate covers a message served before the wait begins, as well as spurious wakeups.
  s.sentDone.wait(guard, [&] { return item.done; });
  return item.result;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = shared();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.live.count(hwnd)) return false;
    s.posted.push_back({hwnd, msg, wParam, lParam});
  }
  Wake();
  return true;
}

// Sets a flag instead of queueing, so loops see the quit on their next check even with messages
// still waiting.
void PostQuitMessage(int exitCode) {
  auto& s = shared();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.quitPending = true;
    s.quitCode = exitCode;
  }
  Wake();
}

bool IsQuitPending() {
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.quitPending;
}

// The iteration blocks until some event arrives, so a condition changed by another thread is
// noticed only once something wakes the loop.
void RunNestedLoop(const std::function<bool()>& keepRunning) {
  EnsureInterfaceThread();
  while (!IsQuitPending() && keepRunning()) g_main_context_iteration(nullptr, TRUE);
}

int MessageLoop() {
  RunNestedLoop([] { return true; });
  auto& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  // Cleared so that a later MessageLoop does not end at once.
  s.quitPending = false;
  return s.quitCode;
}

bool WaitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  EnsureInterfaceThread();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Does nothing but end the blocking iteration about every 5 ms, so that done() and the deadline
  // are checked again.
  guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  // Asked once more, so a condition met during the last iteration still counts; done() must bear
  // repeated calls.
  return done();
}
