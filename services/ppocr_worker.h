#pragma once
// One PP-OCR worker program (Node) that the server starts and talks to over its standard input
// and output only: one JSON request per line, one JSON answer per line, one request at a time.
// A worker that dies, hangs past a deadline or answers out of turn is killed and started anew
// for the next request.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <json/json.h>

// A worker resident in more memory than this after an answer is ended and started anew for the
// next request: the buffers of a large picture stay with the process that used them.
inline constexpr long long kMaxWorkerResidentBytes = 450LL * 1024 * 1024;

// Longest answer line taken from a worker; a longer one is a broken worker.
inline constexpr std::size_t kMaxWorkerAnswerBytes = 16 * 1024 * 1024;

struct WorkerAnswer {
  enum class Status { kAnswered, kTimedOut, kFailed };
  Status status = Status::kFailed;
  Json::Value body;   // kAnswered: the answer object, its id checked
  std::string error;  // otherwise: what went wrong
};

class PpocrWorker {
 public:
  // node runs script; nothing starts before the first Start or Ask.
  PpocrWorker(std::filesystem::path node, std::filesystem::path script);
  // Kills the worker if it runs.
  ~PpocrWorker();
  PpocrWorker(const PpocrWorker&) = delete;
  PpocrWorker& operator=(const PpocrWorker&) = delete;

  // Starts the worker unless it runs, and waits until it says it is ready; false with error
  // when it cannot be started or is not ready by the deadline.
  bool Start(std::chrono::steady_clock::time_point deadline, std::string& error);
  // Sends {"id", "picture": pictureBase64} and reads the answer with that id. Starts the worker
  // first when it does not run.
  WorkerAnswer Ask(const std::string& pictureBase64,
                   std::chrono::steady_clock::time_point deadline);
  // The worker's process id, -1 when it does not run.
  pid_t pid() const { return m_pid; }

 private:
  enum class Io { kDone, kTimedOut, kFailed };
  Io WriteAll(const std::string& bytes, std::chrono::steady_clock::time_point deadline);
  // One line without its line break; kFailed on end of output or a line over the limit.
  Io ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);
  void Kill();

  std::filesystem::path m_node;
  std::filesystem::path m_script;
  pid_t m_pid = -1;
  int m_input = -1;   // write end of the worker's standard input
  int m_output = -1;  // read end of its standard output
  std::string m_pending;  // output read past the last line
  long long m_nextId = 1;
};
