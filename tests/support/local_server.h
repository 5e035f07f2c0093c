#pragma once
// A real pelornocr-server on a free loopback port for the length of a test.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

// The cloud account the server accepts (its cloud-account.json).
struct LocalCloudAccount {
  std::string userName;    // hwusername
  std::string password;    // hwpassword
  std::string domainName;  // hwdomainname
  std::string region;      // hwregion
};

// How the server's port is chosen: any free one ("--port 0"), or none given, so that the server
// takes the port it kept in its data folder.
enum class ServerPort { kAnyFree, kKept };

class LocalServer {
 public:
  // Starts the server with a fresh data folder, or with dataFolder when given (to start again
  // on the files of an earlier run), plus extraArgs (e.g. {"--token-ttl", "1"}); returns when it
  // listens. With errorFile, the server's standard error goes to that file (replaced) instead of
  // the test's. Throws std::runtime_error when it does not start within a minute.
  explicit LocalServer(const std::filesystem::path& dataFolder = {},
                       const std::vector<std::string>& extraArgs = {},
                       const std::filesystem::path& errorFile = {},
                       ServerPort port = ServerPort::kAnyFree);
  // Stops the server if it still runs.
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // SIGTERM, then waits (SIGKILL after 20 seconds); the exit code, -1 when killed by a signal.
  int Stop();

  pid_t pid() const { return m_pid; }
  int port() const { return m_port; }
  // "https://localhost:PORT"
  const std::string& baseAddress() const { return m_baseAddress; }
  const std::filesystem::path& dataFolder() const { return m_dataFolder; }
  // DATA/PelornOCR.ini: point PELORN_SETTINGS at it to send the client here.
  std::filesystem::path settingsFile() const { return m_dataFolder / "PelornOCR.ini"; }
  std::filesystem::path caFile() const { return m_dataFolder / "ca.pem"; }
  const LocalCloudAccount& cloudAccount() const { return m_account; }
  // What the server wrote to standard output up to its listening line.
  const std::string& startOutput() const { return m_startOutput; }

  // The server program the tests run.
  static std::filesystem::path ProgramPath();

 private:
  std::unique_ptr<TempFolder> m_ownFolder;
  std::filesystem::path m_dataFolder;
  pid_t m_pid = -1;
  int m_output = -1;  // read end of the server's standard output
  int m_port = 0;
  std::string m_baseAddress;
  LocalCloudAccount m_account;
  std::string m_startOutput;
};
