/*
 * Runs one child process and exchanges single lines with it over two pipes. Ask starts the child
 * if needed, writes the request with WriteAll and takes the answer with ReadLine; each of these
 * waits against the same deadline. Kill is the common way back to the stopped state, after which
 * the next Ask starts afresh. Nothing here locks, so a worker must have one caller at a time.
 */
#include "services/ppocr_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

#include "services/json_reply.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so 0.3 ms left gives 1 and poll does not spin on a zero timeout. The cap of 60,000
// keeps the value within int; callers therefore check the clock before they call a wait timed out.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// The file actions and attributes of a worker: the pipes as its standard input and output,
// no other descriptor of the server, default signal handling.
class SpawnSetup {
 public:
  SpawnSetup(int input, int output) {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO);
    // The actions run in the order added, so the pipe ends must be copied to 0 and 1 before
    // everything from 3 up is closed. Standard error stays the server's.
    posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    posix_spawnattr_init(&m_attributes);
    // An ignored signal and the signal mask both survive exec, so without this the worker would
    // inherit the server's settings.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &m_actions; }
  const posix_spawnattr_t* attributes() const { return &m_attributes; }

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
};

// The second figure of statm is the resident size in pages: 115,200 pages of 4096 bytes are
// exactly 450 MiB, which the caller still accepts. An unreadable file gives 0, and the worker is
// kept.
long long ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * sysconf(_SC_PAGESIZE);
}

void CloseBoth(int ends[2]) {
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

PpocrWorker::PpocrWorker(std::filesystem::path node, std::filesystem::path script)
    : m_node(std::move(node)), m_script(std::move(script)) {}

PpocrWorker::~PpocrWorker() { Kill(); }

// Does no harm when nothing runs. Waiting after the signal reaps the child, which would otherwise
// stay as a zombie. Clearing m_pending keeps leftovers of this worker from being read as the first
// line of the next.
void PpocrWorker::Kill() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (m_input >= 0) close(m_input);
  if (m_output >= 0) close(m_output);
  m_pid = -1;
  m_input = m_output = -1;
  m_pending.clear();
}

bool PpocrWorker::Start(Clock::time_point deadline, std::string& error) {
  if (m_pid > 0) return true;
  int toWorker[2], fromWorker[2];
  if (pipe2(toWorker, O_CLOEXEC) != 0) {
    error = "cannot make a pipe for the PP-OCR worker";
    return false;
  }
  if (pipe2(fromWorker, O_CLOEXEC) != 0) {
    CloseBoth(toWorker);
    error = "cannot make a pipe for the PP-OCR worker";
    return false;
  }
  std::string node = m_node.string(), script = m_script.string();
  char* argv[] = {node.data(), script.data(), nullptr};
  int spawned = 0;
  {
    SpawnSetup setup(toWorker[0], fromWorker[1]);
    spawned = posix_spawn(&m_pid, node.c_str(), setup.actions(), setup.attributes(), argv, environ);
  }
  // The server must drop its copies of the child's ends: while it held the write end itself,
  // ReadLine would never see end of output after the worker died.
  close(toWorker[0]);
  close(fromWorker[1]);
  m_input = toWorker[1];
  m_output = fromWorker[0];
  if (spawned != 0) {
    // The pid is unspecified after a failed spawn, so it is reset before Kill could signal it;
    // Kill then only closes the pipes.
    m_pid = -1;
    Kill();
    error = "cannot start " + node;
    return false;
  }
  // Only the server's ends become non-blocking, so that waiting happens in poll under the
  // deadline; the worker's own ends still block.
  fcntl(m_input, F_SETFL, O_NONBLOCK);
  fcntl(m_output, F_SETFL, O_NONBLOCK);
  std::string line;
  Io read = ReadLine(line, deadline);
  Json::Value ready;
  if (read == Io::kDone && ParseJsonObject(line, ready) && ready["ready"].isBool() &&
      ready["ready"].asBool()) return true;
  Kill();
  error = read == Io::kTimedOut ? "the PP-OCR worker did not get ready in time"
                                : "the PP-OCR worker ended before it was ready";
  return false;
}

WorkerAnswer PpocrWorker::Ask(const std::string& pictureBase64, Clock::time_point deadline) {
  WorkerAnswer answer;
  if (!Start(deadline, answer.error)) {
    // A start that fails earlier leaves the default status, kFailed.
    if (Clock::now() >= deadline) answer.status = WorkerAnswer::Status::kTimedOut;
    return answer;
  }
  const long long id = m_nextId++;
  // The picture goes in without JSON escaping, which works because Base64 has no quotes,
  // backslashes or line breaks. The line break ends the request.
  Io io = WriteAll("{\"id\":" + std::to_string(id) + ",\"picture\":\"" + pictureBase64 + "\"}\n",
                   deadline);
  std::string line;
  if (io == Io::kDone) io = ReadLine(line, deadline);
  if (io == Io::kDone) {
    if (!ParseJsonObject(line, answer.body) || !answer.body["id"].isInt64() ||
        answer.body["id"].asInt64() != id) {
      answer.error = "the PP-OCR worker answered out of turn";
      io = Io::kFailed;
    } else {
      answer.status = WorkerAnswer::Status::kAnswered;
      // The answer is already parsed, so ending the worker here does not affect it; the next Ask
      // pays for the new start out of its own deadline.
      if (ResidentBytes(m_pid) > kMaxWorkerResidentBytes) Kill();
      return answer;
    }
  } else {
    answer.status =
        io == Io::kTimedOut ? WorkerAnswer::Status::kTimedOut : WorkerAnswer::Status::kFailed;
    answer.error = io == Io::kTimedOut ? "the PP-OCR worker did not answer in time"
                                       : "the PP-OCR worker ended";
  }
  // Whatever it is doing now, its next answer could not be trusted to be the next request's.
  Kill();
  answer.body = Json::Value();
  return answer;
}

// A large picture exceeds what a pipe holds, so a write may take only part of it; the loop goes on
// from written and polls whenever the pipe is full.
PpocrWorker::Io PpocrWorker::WriteAll(const std::string& bytes, Clock::time_point deadline) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(m_input, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Io::kFailed;
    pollfd ready{.fd = m_input, .events = POLLOUT, .revents = 0};
    int waited = poll(&ready, 1, MillisecondsLeft(deadline));
    if (waited == 0 && Clock::now() >= deadline) return Io::kTimedOut;
    if (waited < 0 && errno != EINTR) return Io::kFailed;
  }
  return Io::kDone;
}

// Looks in m_pending before reading, as one read may bring more than a line: from "a\nb" it
// returns "a" and keeps "b" for the next call.
PpocrWorker::Io PpocrWorker::ReadLine(std::string& line, Clock::time_point deadline) {
  for (;;) {
    std::size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
      line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return Io::kDone;
    }
    // Checked before each read, so m_pending outgrows the limit by one chunk at most.
    if (m_pending.size() > kMaxWorkerAnswerBytes) return Io::kFailed;
    char chunk[65536];
    ssize_t n = read(m_output, chunk, sizeof chunk);
    if (n > 0) {
      m_pending.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return Io::kFailed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return Io::kFailed;
    pollfd ready{.fd = m_output, .events = POLLIN, .revents = 0};
    int waited = poll(&ready, 1, MillisecondsLeft(deadline));
    if (waited == 0 && Clock::now() >= deadline) return Io::kTimedOut;
    if (waited < 0 && errno != EINTR) return Io::kFailed;
  }
}
