#pragma once
// A thread of its own for every connection, so clients that are slow to send cannot take the
// threads that other requests (and their recognitions) need. The server bounds their number.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

class ConnectionThreads : public httplib::TaskQueue {
 public:
  // shutdown sets draining and gives the requests under way (answering counts them) time to be
  // answered, then sets stopping, which tells the connections still running to end, and waits
  // for them.
  ConnectionThreads(std::atomic<bool>& draining, std::atomic<bool>& stopping,
                    const std::atomic<int>& answering)
      : m_draining(draining), m_stopping(stopping), m_answering(answering) {}
  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

 private:
  std::atomic<bool>& m_draining;
  std::atomic<bool>& m_stopping;
  const std::atomic<int>& m_answering;
  std::mutex m_lock;
  std::condition_variable m_ended;
  std::size_t m_running = 0;
};
