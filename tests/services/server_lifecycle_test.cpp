// Start-up files, restarts on the same data, clean stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/services/cloud_service.h"

namespace {

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

std::string SettingsValue(const std::filesystem::path& ini, const std::string& key) {
  std::ifstream in(ini);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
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
  EXPECT_EQ(ReadFileBytes(ini).rfind("[Settings]", 0), 0u);

  const LocalCloudAccount& account = server.cloudAccount();
  EXPECT_EQ(account.region, "cn-north-4");
  EXPECT_FALSE(account.userName.empty());
  EXPECT_FALSE(account.domainName.empty());
  EXPECT_GE(account.password.size(), 32u);
  EXPECT_EQ(server.startOutput().find(account.password), std::string::npos);
  EXPECT_NE(server.startOutput().find("listening on " + server.baseAddress()), std::string::npos);

  for (const char* file : {"ca.key", "server.key", "cloud-account.json"}) {
    EXPECT_EQ(ModeOf(server.dataFolder() / file), 0600u) << file;
  }

  // Connections broken in any state leave it serving, and it still stops cleanly.
  SendAndHangUp(server.port(), "");
  SendAndHangUp(server.port(), "POST /v3/auth/tokens HTTP/1.1\r\nHost: x\r\n\r\n");
  SendAndHangUp(server.port(), std::string("\x16\x03\x01\x02\x00\x01", 6));
  SendAndHangUp(server.port(), std::string(5000, '\xff'));
  EXPECT_FALSE(CloudClient(server).Token().empty());
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerLifecycleTest, SecondStartReusesCaAndAccountAndRepairsBrokenCertificate) {
  TempFolder data;
  std::string ca, password;
  {
    LocalServer first(data.path());
    ca = ReadFileBytes(first.caFile());
    password = first.cloudAccount().password;
    EXPECT_EQ(first.Stop(), 0);
  }
  {
    LocalServer second(data.path());
    EXPECT_EQ(ReadFileBytes(second.caFile()), ca);
    EXPECT_EQ(second.cloudAccount().password, password);
    EXPECT_EQ(SettingsValue(second.settingsFile(), "apiHost"), second.baseAddress());
    EXPECT_FALSE(CloudClient(second).Token().empty());
  }
  std::string oldServerCert = ReadFileBytes(data / "server.pem");
  std::ofstream(data / "server.pem") << "broken";
  {
    LocalServer third(data.path());
    EXPECT_EQ(ReadFileBytes(third.caFile()), ca);
    EXPECT_NE(ReadFileBytes(data / "server.pem"), oldServerCert);
    EXPECT_FALSE(CloudClient(third).Token().empty());  // verified against the same CA
  }
  std::filesystem::remove(data / "ca.key");
  {
    LocalServer fourth(data.path());
    EXPECT_NE(ReadFileBytes(fourth.caFile()), ca);
    EXPECT_EQ(fourth.cloudAccount().password, password);
    EXPECT_FALSE(CloudClient(fourth).Token().empty());
  }
}

}  // namespace
