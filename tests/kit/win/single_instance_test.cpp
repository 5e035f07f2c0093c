/*
 * Checks that one process name is held by one instance at a time and that later ones can send it a
 * number with an optional text. Acquire takes the name and a handler, NotifyRunning delivers to
 * whoever holds it, and resetting the instance frees the name. The handler runs while the test
 * only sleeps, so results are shared through an atomic or under a lock. Further tests put a folder
 * in the lock file's place and write malformed bytes to the socket.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "kit/win/single_instance.h"

TEST(SingleInstance, SecondAcquireFailsAndItsMessageReachesTheFirst) {
  const std::string name = "kit-test-instance-" + std::to_string(getpid());
  std::atomic<std::uint32_t> received{0};
  auto first = SingleInstance::Acquire(name, [&](std::uint32_t m, const std::string&) { received = m; });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SingleInstance::Acquire(name, nullptr), nullptr);
  EXPECT_TRUE(SingleInstance::NotifyRunning(name, 2125));
  // Polls for up to 2 seconds, since NotifyRunning may return before the handler has run.
  for (int i = 0; i < 200 && received == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(received.load(), 2125u);
  // Releasing the first instance has two effects, checked in turn: nobody is left to notify, and
  // the name can be acquired again.
  first.reset();
  EXPECT_FALSE(SingleInstance::NotifyRunning(name, 2125));
  EXPECT_NE(SingleInstance::Acquire(name, nullptr), nullptr);
}

TEST(SingleInstance, ALockFileThatCannotBeOpenedIsNoOtherInstance) {
  const std::string name = "kit-test-unlockable-" + std::to_string(getpid());
  const std::string lockPath = RuntimePathFor(name, ".lock");
  // A folder at the lock path cannot be opened as a lock file, not even by root. Acquire must
  // still give an instance, as a null result would mean that another one is running.
  ASSERT_EQ(mkdir(lockPath.c_str(), 0700), 0);
  auto instance = SingleInstance::Acquire(name, nullptr);
  // Removed before the checks, so that a failed assertion leaves no folder behind.
  rmdir(lockPath.c_str());
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->LockProblem().find(lockPath), std::string::npos) << instance->LockProblem();
}

namespace {

// What reached the running instance, in order.
struct Received {
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, std::string>> messages;

  std::size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return messages.size();
  }
};

// Connects to the instance's socket and writes bytes as a peer that speaks no protocol of ours.
void SendRaw(const std::string& name, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = RuntimePathFor(name, ".sock");
  // The added 1 copies the terminating zero. The path has to fit into sun_path.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Closing ends the stream, which is how the receiver can tell that a short frame will not be
  // completed.
  close(fd);
}

// Builds a frame: two 32-bit numbers in the machine's byte order, then the text. The length is a
// separate argument so that it can disagree with the text.
std::string Framed(std::uint32_t message, std::uint32_t length, const std::string& text) {
  std::string bytes(reinterpret_cast<const char*>(&message), sizeof message);
  bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
  return bytes + text;
}

}  // namespace

TEST(SingleInstance, ATextComesWithItsMessageAndBadFramesAreDropped) {
  const std::string name = "kit-test-text-" + std::to_string(getpid());
  Received received;
  auto first = SingleInstance::Acquire(name, [&](std::uint32_t m, const std::string& text) {
    std::lock_guard<std::mutex> hold(received.lock);
    received.messages.emplace_back(m, text);
  });
  ASSERT_NE(first, nullptr);
  const std::string path = "/home/u/图片/scan 1.png";
  EXPECT_TRUE(SingleInstance::NotifyRunning(name, 2125, path));
  // The sender refuses a text one byte over the limit itself. The raw frame below announces the
  // same length to test the receiver.
  EXPECT_FALSE(SingleInstance::NotifyRunning(name, 2125, std::string(SingleInstance::kMaxText + 1, 'x')));
  SendRaw(name, Framed(1, SingleInstance::kMaxText + 1, "x"));  // longer than allowed
  SendRaw(name, Framed(2, 10, "short"));                         // cut short
  SendRaw(name, Framed(3, 2, "abc"));                            // more than announced
  // Six bytes: the full four of the message number and two of the four of the length.
  SendRaw(name, std::string("\x04\x00\x00\x00\x01\x00", 6));  // half a length
  // A good message after the bad ones shows that the receiver still works.
  EXPECT_TRUE(SingleInstance::NotifyRunning(name, 2125));
  for (int i = 0; i < 300 && received.Count() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Gives a bad frame that was wrongly accepted time to arrive and spoil the exact comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> hold(received.lock);
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {{2125, path}, {2125, ""}};
  EXPECT_EQ(received.messages, expected);
}
