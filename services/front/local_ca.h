#pragma once
// The local certificate authority and the server certificate it signs, kept in the data folder.
#include <filesystem>
#include <string>
#include <vector>

struct TlsFiles {
  std::filesystem::path caCert;      // ca.pem, what clients trust
  std::filesystem::path caKey;       // ca.key, mode 0600
  std::filesystem::path serverCert;  // server.pem
  std::filesystem::path serverKey;   // server.key, mode 0600
};

// The host names the server certificate covers besides the address 127.0.0.1.
std::vector<std::string> ServerHostNames(const std::string& region);

// Makes a CA and a server key when folder has none. An existing CA or key is never replaced:
// when one is damaged, expired or incomplete, throws std::runtime_error naming the file. The
// server certificate is issued anew (same key) when it is missing, damaged, expired or does not
// cover the region's names.
TlsFiles EnsureTlsFiles(const std::filesystem::path& folder, const std::string& region);
