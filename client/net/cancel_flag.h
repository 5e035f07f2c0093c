#pragma once
// A request the user may call off. The transfer checks it as it goes; the work after the transfer
// claims it before leaving anything behind, so a call-off and a kept result never both win.
#include <atomic>

class CancelFlag {
 public:
  // True when the work had not claimed its result yet: it now leaves nothing behind.
  bool Cancel() { return Move(kCancelled); }
  // True when nobody called the work off: its result may be kept.
  bool Claim() { return Move(kClaimed); }
  bool Cancelled() const { return m_state.load() == kCancelled; }

 private:
  enum State { kRunning, kCancelled, kClaimed };
  bool Move(State to) {
    State expected = kRunning;
    return m_state.compare_exchange_strong(expected, to);
  }
  std::atomic<State> m_state{kRunning};
};
