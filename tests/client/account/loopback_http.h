#pragma once
// A plain HTTP server on a free loopback port for the tests of the account, companion and update
// logic; the test registers its handlers before calling Start.
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

class LoopbackHttp {
 public:
  LoopbackHttp() = default;
  ~LoopbackHttp() {
    if (!m_thread.joinable()) return;
    server.stop();
    m_thread.join();
  }
  LoopbackHttp(const LoopbackHttp&) = delete;
  LoopbackHttp& operator=(const LoopbackHttp&) = delete;

  // Listens on 127.0.0.1; false when no port could be bound.
  bool Start() {
    // One request per connection, so stopping never waits for an idle kept-alive client.
    server.set_keep_alive_max_count(1);
    m_port = server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return false;
    m_thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  std::wstring Url(const std::string& path) const {
    const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
    return std::wstring(url.begin(), url.end());
  }

  httplib::Server server;

 private:
  int m_port = 0;
  std::thread m_thread;
};
