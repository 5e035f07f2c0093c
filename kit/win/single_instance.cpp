#include "kit/win/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string RuntimePathFor(const std::string& name, const char* suffix) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/" + name + suffix;
  return "/tmp/" + name + "-" + std::to_string(getuid()) + suffix;
}

namespace {

// Reads up to size bytes, fewer only when the peer closes; -1 on an error or when a part takes
// longer than a second, so a silent peer cannot hold the listener.
ssize_t ReadUpTo(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 1000) != 1) return -1;
    const ssize_t got = read(fd, bytes + done, size - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool ReadWhole(int fd, void* data, std::size_t size) {
  return ReadUpTo(fd, data, size) == static_cast<ssize_t>(size);
}

bool WriteWhole(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = send(fd, bytes, size, MSG_NOSIGNAL);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name,
                                                        OnMessage onMessage) {
  std::string lockPath = RuntimePathFor(name, ".lock");
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0)
    return std::unique_ptr<SingleInstance>(new SingleInstance(
        "cannot open the lock file " + lockPath + ": " + std::strerror(errno)));
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(lockFd);
    // Only a lock held by another process means another instance runs.
    if (error == EWOULDBLOCK) return nullptr;
    return std::unique_ptr<SingleInstance>(new SingleInstance(
        "cannot lock " + lockPath + ": " + std::strerror(error)));
  }
  // The lock is ours, so a socket file left by a crashed instance is stale.
  std::string socketPath = RuntimePathFor(name, ".sock");
  unlink(socketPath.c_str());
  int listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address;
  if (listenFd < 0 || !MakeAddress(socketPath, address) ||
      bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd, 4) != 0) {
    if (listenFd >= 0) close(listenFd);
    listenFd = -1;
  }
  int stopFd = eventfd(0, EFD_CLOEXEC);
  return std::unique_ptr<SingleInstance>(
      new SingleInstance(lockFd, listenFd, stopFd, socketPath, std::move(onMessage)));
}

bool SingleInstance::NotifyRunning(const std::string& name, std::uint32_t message,
                                   const std::string& text) {
  if (text.size() > kMaxText) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  // The message, then the text's length and bytes; a message alone is a text of none.
  const auto length = static_cast<std::uint32_t>(text.size());
  bool sent = MakeAddress(RuntimePathFor(name, ".sock"), address) &&
              connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              WriteWhole(fd, &message, sizeof message) &&
              (text.empty() || (WriteWhole(fd, &length, sizeof length) &&
                                WriteWhole(fd, text.data(), text.size())));
  close(fd);
  return sent;
}

SingleInstance::SingleInstance(int lockFd, int listenFd, int stopFd, std::string socketPath,
                               OnMessage onMessage)
    : m_lockFd(lockFd),
      m_listenFd(listenFd),
      m_stopFd(stopFd),
      m_socketPath(std::move(socketPath)),
      m_onMessage(std::move(onMessage)) {
  if (m_listenFd >= 0 && m_stopFd >= 0) m_listener = std::thread([this] { Listen(); });
}

SingleInstance::SingleInstance(std::string lockProblem)
    : m_lockFd(-1), m_listenFd(-1), m_stopFd(-1), m_lockProblem(std::move(lockProblem)) {}

SingleInstance::~SingleInstance() {
  if (m_listener.joinable()) {
    std::uint64_t one = 1;
    if (write(m_stopFd, &one, sizeof one) != sizeof one) std::abort();
    m_listener.join();
  }
  if (m_listenFd >= 0) {
    close(m_listenFd);
    unlink(m_socketPath.c_str());
  }
  if (m_stopFd >= 0) close(m_stopFd);
  if (m_lockFd >= 0) close(m_lockFd);
}

void SingleInstance::Listen() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Only our own user can reach the socket's folder, but a peer of another user is refused
    // in case the fallback folder is shared.
    ucred peer{};
    socklen_t len = sizeof peer;
    std::uint32_t message = 0;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid() &&
        ReadWhole(client, &message, sizeof message) && m_onMessage) {
      // A peer that closes after the message sends no text; a text longer than allowed, cut
      // short, or followed by more bytes drops the whole message.
      std::string text;
      std::uint32_t length = 0;
      char more = 0;
      const ssize_t head = ReadUpTo(client, &length, sizeof length);
      bool whole = head == 0;
      if (head == sizeof length && length <= kMaxText) {
        text.resize(length);
        whole = ReadWhole(client, text.data(), length) && ReadUpTo(client, &more, 1) == 0;
      }
      if (whole) m_onMessage(message, text);
    }
    close(client);
  }
}
