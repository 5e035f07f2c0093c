#pragma once
// One running instance per user: an exclusive lock on a file named after the instance name, and a
// Unix socket on which later starts send a message number, with an optional text (a file to open),
// to the running instance.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class SingleInstance {
 public:
  using OnMessage = std::function<void(std::uint32_t message, const std::string& text)>;
  // Longer texts are refused whole: a peer cannot make the listener hold more.
  static constexpr std::uint32_t kMaxText = 64 * 1024;

  // Takes the lock and listens; nullptr when another instance holds it. When the lock cannot be
  // taken for any other reason (its file cannot be opened, locking is not supported), the
  // instance holds no lock, does not listen, and LockProblem says why: the caller runs on.
  // onMessage runs on the listener thread.
  static std::unique_ptr<SingleInstance> Acquire(const std::string& name, OnMessage onMessage);
  // Sends message and text to the running instance; false when none listens or text is too long.
  static bool NotifyRunning(const std::string& name, std::uint32_t message,
                            const std::string& text = {});

  ~SingleInstance();
  // Empty when the lock is held.
  const std::string& LockProblem() const { return m_lockProblem; }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  SingleInstance(int lockFd, int listenFd, int stopFd, std::string socketPath, OnMessage onMessage);
  explicit SingleInstance(std::string lockProblem);
  void Listen();

  int m_lockFd;
  int m_listenFd;
  int m_stopFd;
  std::string m_socketPath;
  OnMessage m_onMessage;
  std::thread m_listener;
  std::string m_lockProblem;
};

// The folder of the lock and socket files: $XDG_RUNTIME_DIR, else /tmp with the user id in names.
std::string RuntimePathFor(const std::string& name, const char* suffix);
