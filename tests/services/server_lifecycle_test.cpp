// Start-up files, restarts on the same data, clean stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "tests/services/cloud_service.h"

namespace {

// Returns the permission bits without the file type, so results compare directly with values such
// as 0600. If stat fails, the failure is recorded and the zeroed info gives mode 0.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Returns the text after the first line starting with "key=", or an empty string if there is none.
// The "=" is part of the match, so a longer key with the same beginning is not taken for this one.
std::string SettingsValue(const std::filesystem::path& ini, const std::string& key) {
  std::ifstream in(ini);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

// An exitCode of -1 means there is no exit status: the pipe could not be opened or the shell was
// ended by a signal.
struct Refusal {
  int exitCode = -1;
  std::string output;  // standard output and error
};

// Runs the server on dataFolder expecting it to refuse to start (it is cut after 60 seconds).
Refusal RunExpectingRefusal(const std::filesystem::path& dataFolder) {
  // When the time runs out, timeout exits with 124, which the callers' check for 1 tells apart
  // from a refusal. Standard error is merged so that a message on either stream can be searched
  // for.
  std::string command = "timeout 60 '" + LocalServer::ProgramPath().string() + "' --data '" +
                        dataFolder.string() + "' --port 0 2>&1";
  Refusal refusal;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return refusal;
  char chunk[4096];
  // Reads to the end before pclose. A child with much to say would otherwise block on a full pipe,
  // or be ended by writing to a closed one.
  for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    refusal.output.append(chunk, n);
  int status = pclose(pipe);
  refusal.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return refusal;
}

// Sends bytes on a raw connection to the port and hangs up without reading the answer.
void SendAndHangUp(int port, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // MSG_NOSIGNAL turns a connection already closed by the server into a failed send; without it
  // SIGPIPE would end the whole test program.
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(ServerLifecycleTest, FirstStartWritesSettingsAccountAndPrivateKeys) {
  LocalServer server;
  std::filesystem::path ini = server.settingsFile();
  for (const char* key : {"homeHost", "webSiteHost", "apiHost"}) {
    EXPECT_EQ(SettingsValue(ini, key), server.baseAddress()) << key;
  }
  EXPECT_EQ(SettingsValue(ini, "providerDomain"), ".localhost:" + std::to_string(server.port()));
  EXPECT_EQ(SettingsValue(ini, "caFile"), server.caFile().string());
  // rfind with position 0 can match at the very start and nowhere else, so this checks that the
  // section header is the first thing in the file.
  EXPECT_EQ(ReadFileBytes(ini).rfind("[Settings]", 0), 0u);

  const LocalCloudAccount& account = server.cloudAccount();
  EXPECT_EQ(account.region, "cn-north-4");
  EXPECT_FALSE(account.userName.empty());
  EXPECT_FALSE(account.domainName.empty());
  EXPECT_GE(account.password.size(), 32u);
  // The start output may end up in logs, so the generated password must not appear in it, while
  // the address must.
  EXPECT_EQ(server.startOutput().find(account.password), std::string::npos);
  EXPECT_NE(server.startOutput().find("listening on " + server.baseAddress()), std::string::npos);

  for (const char* file : {"ca.key", "server.key", "cloud-account.json"}) {
    EXPECT_EQ(ModeOf(server.dataFolder() / file), 0600u) << file;
  }

  // Connections broken in any state leave it serving, and it still stops cleanly.
  SendAndHangUp(server.port(), "");
  SendAndHangUp(server.port(), "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\n\r\n");
  // The length is given because the bytes contain a zero, at which a plain C string would end
  // after four of the six.
  SendAndHangUp(server.port(), std::string("\x16\x03\x01\x02\x00\x01", 6));
  SendAndHangUp(server.port(), std::string(5000, '\xff'));
  // A full token request after the broken connections shows that the server still answers, and
  // Stop then has to report exit code 0.
  EXPECT_FALSE(CloudClient(server).Token().empty());
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerLifecycleTest, SecondStartReusesCaAndAccountAndRepairsBrokenCertificate) {
  TempFolder data;
  std::string ca, password;
  {
    // Each server lives in its own block, so it is gone before the next one starts on the same
    // folder; two at once are refused. The folder is declared outside and outlives them.
    LocalServer first(data.path());
    ca = ReadFileBytes(first.caFile());
    password = first.cloudAccount().password;
    EXPECT_EQ(first.Stop(), 0);
  }
  {
    LocalServer second(data.path());
    EXPECT_EQ(ReadFileBytes(second.caFile()), ca);
    EXPECT_EQ(second.cloudAccount().password, password);
    // The settings file must follow each start: these servers choose a free port, so an address
    // left from the first start could be stale.
    EXPECT_EQ(SettingsValue(second.settingsFile(), "apiHost"), second.baseAddress());
    EXPECT_FALSE(CloudClient(second).Token().empty());
  }
  std::string oldServerCert = ReadFileBytes(data / "server.pem");
  // The temporary stream closes at the end of this statement, so the broken bytes are on disk
  // before the third server starts.
  std::ofstream(data / "server.pem") << "broken";
  {
    LocalServer third(data.path());
    EXPECT_EQ(ReadFileBytes(third.caFile()), ca);
    // A server certificate may be replaced because clients check it against the CA. The CA
    // therefore has to stay byte for byte the same while server.pem changes.
    EXPECT_NE(ReadFileBytes(data / "server.pem"), oldServerCert);
    EXPECT_FALSE(CloudClient(third).Token().empty());  // verified against the same CA
  }
  // With both certificate and key missing, the server makes a new pair and starts. A key that is
  // present but damaged is treated differently: DamagedStateStopsTheStartNamingTheFile expects a
  // refusal.
  std::filesystem::remove(data / "server.pem");
  std::filesystem::remove(data / "server.key");
  {
    LocalServer fourth(data.path());
    EXPECT_EQ(ReadFileBytes(fourth.caFile()), ca);
    EXPECT_EQ(fourth.cloudAccount().password, password);
    EXPECT_FALSE(CloudClient(fourth).Token().empty());
  }
}

TEST(ServerLifecycleTest, RestartsWithoutAPortTakeTheKeptOneAndAGivenPortWins) {
  TempFolder data;
  int kept = 0;
  {
    LocalServer first(data.path(), {}, {}, ServerPort::kKept);
    kept = first.port();
    // Below the ports outgoing connections are given, so none of them holds it while it is down.
    int outgoingFrom = 0;
    // The file holds the lower and upper end of the range, and the first number is the one needed.
    // If it cannot be read, outgoingFrom stays 0 and the comparison fails instead of passing
    // unnoticed.
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> outgoingFrom;
    EXPECT_LT(kept, outgoingFrom);
    EXPECT_EQ(first.Stop(), 0);
  }
  {
    LocalServer second(data.path(), {}, {}, ServerPort::kKept);
    EXPECT_EQ(second.port(), kept);
    EXPECT_EQ(SettingsValue(second.settingsFile(), "apiHost"), second.baseAddress());
    EXPECT_FALSE(CloudClient(second).Token().empty());
    // Taken while it runs: the next start on another folder's kept port chooses a free one.
    std::ofstream(data / "port") << kept << "\n";
    TempFolder other;
    // The port is written into a second folder while the server named second still listens on it,
    // so elsewhere finds its kept port busy. This has to stay inside that server's block.
    std::ofstream(other / "port") << kept << "\n";
    LocalServer elsewhere(other.path(), {}, {}, ServerPort::kKept);
    EXPECT_NE(elsewhere.port(), kept);
    EXPECT_EQ(SettingsValue(elsewhere.settingsFile(), "apiHost"), elsewhere.baseAddress());
  }
  // The kept port is free again here, as the server named second has stopped. A different port
  // therefore comes from the explicit --port 0, not from a conflict.
  LocalServer given(data.path());  // --port 0
  EXPECT_NE(given.port(), kept) << "--port wins";
  EXPECT_EQ(ReadFileBytes(data / "port"), std::to_string(kept) + "\n") << "and is not kept";
}

// A secret or CA that clients depend on is never replaced: a damaged one stops the server with
// a message naming the file, and the file stays as it was.
TEST(ServerLifecycleTest, DamagedStateStopsTheStartNamingTheFile) {
  // One intact folder is made once and copied for each case, so a damage never builds on the one
  // before it.
  TempFolder original;
  { LocalServer first(original.path()); }
  struct Damage {
    // Serves twice: as the path to damage and as the text that the refusal must contain.
    const char* file;
    std::function<void(const std::filesystem::path&)> apply;
  };
  // The inner lambda captures bytes by value because it runs long after overwrite has returned and
  // its parameter is gone.
  auto overwrite = [](const std::string& bytes) {
    return [bytes](const std::filesystem::path& path) { std::ofstream(path) << bytes; };
  };
  auto garbageWal = [](const std::filesystem::path& path) {
    std::ofstream(path, std::ios::binary) << std::string(4096, '\x5a');
  };
  // Covers a path that exists but cannot be read as a file. The snapshot below takes regular
  // files, so this entry itself is left out of the byte comparison.
  auto folderInstead = [](const std::filesystem::path& path) {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
  };
  const Damage damages[] = {
      {"cloud-account.json", overwrite("{\"hwusername\": \"pelorn-ocr\", \"hwpass")},
      {"cloud-account.json", overwrite("{\"hwusername\": \"a\"}")},
      {"cloud-account.json", folderInstead},
      {"ca.pem", overwrite("-----BEGIN CERTIFICATE-----\ngarbage\n")},
      {"ca.key", overwrite("garbage")},
      {"ca.key", [](const std::filesystem::path& path) { std::filesystem::remove(path); }},
      {"server.key", overwrite("garbage")},
      {"accounts.sqlite-wal", garbageWal},
      {"accounts.sqlite", overwrite(std::string(8192, 'x'))},
  };
  for (const Damage& damage : damages) {
    TempFolder data;
    std::filesystem::copy(original.path(), data.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // Removed before the snapshot is taken, so the comparison covers lasting state and not the
    // lock of the run that made the original.
    std::filesystem::remove(data / "server.lock");
    damage.apply(data / damage.file);
    // Taken after the damage, so a damaged file must keep its damaged bytes too: the server may
    // neither repair nor truncate it, nor touch its neighbours.
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
      if (entry.is_regular_file()) before[entry.path().filename()] = ReadFileBytes(entry.path());
    }
    Refusal refusal = RunExpectingRefusal(data.path());
    // Exactly 1 is a refusal by the server itself; 124 would mean it kept running until the
    // timeout, and -1 that no exit status was obtained.
    EXPECT_EQ(refusal.exitCode, 1) << damage.file << ": " << refusal.output;
    EXPECT_NE(refusal.output.find(damage.file), std::string::npos)
        << damage.file << ": " << refusal.output;
    for (const auto& [name, bytes] : before) {
      if (name == "server.lock") continue;
      EXPECT_EQ(ReadFileBytes(data / name), bytes) << damage.file << " changed " << name;
    }
  }
}

TEST(ServerLifecycleTest, SecondServerOnTheSameDataStops) {
  LocalServer first;
  std::string settings = ReadFileBytes(first.settingsFile());
  Refusal second = RunExpectingRefusal(first.dataFolder());
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(second.output.find("another pelornocr-server is using the data folder"),
            std::string::npos)
      << second.output;
  // The refused server must give up before it writes settings. Otherwise clients of the running
  // one would be sent to an address where nobody listens.
  EXPECT_EQ(ReadFileBytes(first.settingsFile()), settings);
  EXPECT_FALSE(CloudClient(first).Token().empty());
}

// Started with umask 000, nothing the server makes is writable by other users.
TEST(ServerLifecycleTest, ModesDoNotDependOnTheUmask) {
  TempFolder parent;
  // Neither "a" nor "data" exists yet, so the server has to create both levels, and the modes of
  // both are checked.
  std::filesystem::path data = parent / "a" / "data";
  // The mask belongs to the process and is inherited by the server when it is started. umask
  // returns the previous value, which is put back as soon as the server runs; that does not alter
  // the server's own copy.
  mode_t saved = umask(0);
  {
    LocalServer server(data, {"--publish-sample-release"});
    umask(saved);
    const std::pair<std::filesystem::path, mode_t> expected[] = {
        {parent / "a", 0755},
        {data, 0755},
        {data / "releases", 0755},
        {data / "releases" / "10001", 0755},
        {data / "pdfconverter", 0755},
        {data / "releases" / "10001" / "release.json", 0644},
        {server.settingsFile(), 0644},
        {server.caFile(), 0644},
        {data / "server.pem", 0644},
        {data / "accounts.sqlite", 0600},
        {data / "demo-account.json", 0600},
        {data / "server.lock", 0600},
    };
    for (const auto& [path, mode] : expected) EXPECT_EQ(ModeOf(path), mode) << path;
    // Goes beyond the list above to whatever else the server made. 0022 selects the write bits of
    // group and others: 0755 and 0644 give 0, while 0666 would give 0022 and fail.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
      EXPECT_EQ(ModeOf(entry.path()) & 0022, 0u) << entry.path();
    }
  }
  umask(saved);
}

}  // namespace
