// Window timers. On a desktop they run on the GLib main loop; headless they run on a virtual
// clock that only AdvanceVirtualClock moves, so a test decides when time passes.
#include <glib.h>

#include <algorithm>
#include <map>

#include "kit/ui/backend.h"
#include "kit/ui/messages.h"
#include "kit/ui/window_system.h"

namespace kitui {
namespace {

using TimerKey = std::pair<HWND, std::uintptr_t>;

struct VirtualTimer {
  UINT period;
  std::uint64_t due;
  std::uint64_t order;  // timers due at the same moment fire in the order they were set
};

std::map<TimerKey, guint> g_timers;
std::map<TimerKey, VirtualTimer> g_virtualTimers;
std::uint64_t g_virtualNow = 0;
std::uint64_t g_nextOrder = 0;

}  // namespace

void KillWindowTimers(HWND hwnd) {
  for (auto it = g_timers.begin(); it != g_timers.end();) {
    if (it->first.first == hwnd) {
      g_source_remove(it->second);
      it = g_timers.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(g_virtualTimers, [hwnd](const auto& t) { return t.first.first == hwnd; });
}

void AdvanceVirtualClock(std::chrono::milliseconds by) {
  const std::uint64_t end = g_virtualNow + static_cast<std::uint64_t>(std::max<std::int64_t>(by.count(), 0));
  for (;;) {
    // Handlers may set and kill timers, so the next one is looked for afresh each time.
    auto next = std::min_element(g_virtualTimers.begin(), g_virtualTimers.end(), [](const auto& a, const auto& b) {
      return a.second.due != b.second.due ? a.second.due < b.second.due : a.second.order < b.second.order;
    });
    if (next == g_virtualTimers.end() || next->second.due > end) break;
    g_virtualNow = next->second.due;
    next->second.due += next->second.period;
    next->second.order = g_nextOrder++;
    const TimerKey key = next->first;
    Dispatch(key.first, WM_TIMER, key.second, 0);
  }
  g_virtualNow = end;
}

}  // namespace kitui

using namespace kitui;

bool SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs) {
  if (!IsInterfaceThread() || !IsWindow(hwnd)) return false;
  KillTimer(hwnd, id);
  const UINT period = std::max<UINT>(elapseMs, 1);
  if (GetBackend().Headless()) {
    g_virtualTimers[{hwnd, id}] = {period, g_virtualNow + period, g_nextOrder++};
    return true;
  }
  struct Tick {
    HWND hwnd;
    std::uintptr_t id;
  };
  auto* tick = new Tick{hwnd, id};
  guint source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, period,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Tick*>(data);
        Dispatch(t->hwnd, WM_TIMER, t->id, 0);
        return G_SOURCE_CONTINUE;
      },
      tick, [](gpointer data) { delete static_cast<Tick*>(data); });
  g_timers[{hwnd, id}] = source;
  return true;
}

bool KillTimer(HWND hwnd, std::uintptr_t id) {
  if (g_virtualTimers.erase({hwnd, id})) return true;
  auto it = g_timers.find({hwnd, id});
  if (it == g_timers.end()) return false;
  g_source_remove(it->second);
  g_timers.erase(it);
  return true;
}
